// The camera's frame transfer: sensor rows read over SPI into the caller's frame.
#include "machine/OxelCamera.h"

#include "Log.h"
#include "ifinder/RawImage.h"
#include "platform/SpiDev.h"

#include <algorithm>
#include <bit>

// Only records the settings; spiOpen applies them to the device. Mode 2 and LSB-first 0 are fixed,
// only the speed comes from the caller, and the result is always true.
bool OxelCamera::spiInit(int speed)
{
    spiMode = 2;
    spiLsbFirst = 0;
    // 0 is the driver's 8 bits per word.
    spiBitsPerWord = 0;
    spiSpeed = quint32(speed);
    return true;
}

bool OxelCamera::spiOpen()
{
    if (!spi->open(spiDevice())) {
        emit fault(e_fault(311), LOC_FULL);
        return false;
    }
    // Applied in this order; the first setting the driver refuses ends the loop with fault 312,
    // and the settings after it are not sent.
    const std::pair<SpiDev::Setting, quint32> settings[] = {
        {SpiDev::Setting::Mode, spiMode},
        {SpiDev::Setting::LsbFirst, spiLsbFirst},
        {SpiDev::Setting::MaxSpeedHz, spiSpeed},
        {SpiDev::Setting::BitsPerWord, spiBitsPerWord},
    };
    for (const auto& [setting, value] : settings) {
        if (!spi->configure(setting, value)) {
            emit fault(e_fault(312), LOC_FULL);
            return false;
        }
    }
    return true;
}

bool OxelCamera::spiClose()
{
    if (spi->close())
        return true;
    emit fault(e_fault(314), LOC_FULL);
    return false;
}

bool OxelCamera::initializeTransfer()
{
    const bool opened = spiOpen();
    // currentRow is set even when the open fails; endRow then equals it, so the row range is
    // empty. With first row 100 and height 480, a good open gives rows 100 to 579.
    currentRow = frame->getFirstRow();
    if (opened) {
        endRow = currentRow + frame->getHeight();
        // The width is widened to qsizetype before multiplying, so the pixel count is computed in
        // that type rather than in int.
        frame->getPixels()->reserve(qsizetype(frame->getWidth()) * frame->getHeight());
    } else {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("FAIL: SPI open"));
        endRow = currentRow;
    }
    // Parity errors are counted per transfer, over all rows.
    bitSumErrorCount = 0;
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral(" WxH = %1 x %2").arg(frame->getWidth()).arg(frame->getHeight()));
    return opened;
}

void OxelCamera::selectCameraRow(int row)
{
    // The row goes high byte first: row 300 (0x012C) is sent as 0x01, 0x2C.
    const quint8 command[2] = {quint8((row >> 8) & 0xFF), quint8(row & 0xFF)};
    const qint64 result = spi->write(command, 2);
    if (result != 2)
        LOG_FILE(LogLevel::ERROR, QStringLiteral("FAIL: result/errno = %1/%2").arg(result).arg(spi->lastError()));
}

void OxelCamera::transferOneRow(int row)
{
    selectCameraRow(row);
    sleep(rowSettleDelay);
    const int firstCol = frame->getFirstCol();
    const int endCol = firstCol + frame->getWidth();
    int column = 0;
    // The whole sensor row of CAMERA_ROW_LENGTH pixels is read, at most READ_CHUNK pixels (two
    // bytes each) per read. `column` runs across chunks, so the window test uses sensor columns:
    // with firstCol 10 and width 4, only columns 10 to 13 are kept.
    for (int remaining = CAMERA_ROW_LENGTH; remaining > 0;) {
        const int chunk = std::min(remaining, READ_CHUNK);
        const qint64 wanted = 2 * chunk;
        const qint64 got = spi->read(readBuffer.data(), wanted);
        // A short read abandons the rest of the row. Pixels already appended stay, so this row
        // gives the frame fewer than width pixels.
        if (got != wanted) {
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("row = %1  FAIL: result/errno = %2(%3)/%4")
                                              .arg(row).arg(got).arg(wanted).arg(spi->lastError()));
            emit fault(e_fault(313), LOC_FULL);
            return;
        }
        for (int i = 0; i < chunk; ++i, ++column) {
            if (column < firstCol || column >= endCol)
                continue;
            // Each word is big-endian. The low 12 bits are the pixel and the top 4 bits give its
            // count of set bits. For 0x3007 the value is 7 and popcount(7) is 3, so it matches.
            const quint16 word = quint16((readBuffer[2 * i] << 8) | readBuffer[2 * i + 1]);
            const quint16 value = word & 0x0FFF;
            frame->append(value);
            if (std::popcount(value) != (word >> 12))
                ++bitSumErrorCount;
        }
        remaining -= chunk;
    }
}

void OxelCamera::endTransfer()
{
    // The Bayer pattern is chosen from the window's first row and column.
    frame->setBayer(RawImage::bayerForWindow(frame->getFirstRow(), frame->getFirstCol()));
    if (!spiClose())
        LOG_FILE(LogLevel::ERROR, QStringLiteral("Failed to close spi"));
}
