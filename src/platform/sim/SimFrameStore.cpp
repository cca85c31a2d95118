// The camera's frame store on the simulated SPI bus: the rows of the scene in the rotor.
#include "platform/sim/SimFrameStore.h"

#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "platform/PathRoot.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// Zero-based count of reads since the row was selected, so index 4 is the fifth read.
constexpr int SHORT_READ_INDEX = 4;
}

// Keeps the 12-bit value and puts its count of 1 bits in the top nibble: 0x0A5 has four 1 bits and
// gives 0x40A5; 0xFFF gives 0xCFFF.
quint16 SimFrameStore::pixelWord(quint16 value)
{
    value &= 0x0FFF;
    return quint16((std::popcount(value) << 12) | value);
}

bool SimFrameStore::open()
{
    // A failed open is not counted and neither reloads the scene nor resets the row.
    if (faults.openFails)
        return false;
    ++opens;
    loadScene();
    // No row is selected after open, so reads before a row-number write return 0 bytes.
    m_rowBytes.clear();
    m_rowPosition = 0;
    m_row = -1;
    return true;
}

void SimFrameStore::loadScene()
{
    m_scene.clear();
    m_sceneRows = m_sceneCols = 0;
    const QString path = PathRoot::map(sceneFile());
    // With no scene file the scene stays empty and every pixel reads as BACKGROUND.
    if (!QFileInfo::exists(path))
        return;
    ImageEnvironment environment;
    const RawImage scene(path, environment);
    const QList<unsigned short>& pixels = *scene.getPixels();
    // A scene whose pixel count differs from width times height is dropped whole, leaving the
    // empty scene.
    if (scene.getWidth() <= 0 || scene.getHeight() <= 0 ||
        pixels.size() != qsizetype(scene.getWidth()) * scene.getHeight())
        return;
    m_scene.assign(pixels.begin(), pixels.end());
    m_sceneRows = scene.getHeight();
    m_sceneCols = scene.getWidth();
    m_sceneFirstRow = scene.getFirstRow();
    m_sceneFirstCol = scene.getFirstCol();
}

bool SimFrameStore::configure(SpiDev::Setting setting, quint32)
{
    return faults.settingFails != setting;
}

quint16 SimFrameStore::pixel(int row, int col) const
{
    // Sensor coordinates are shifted to scene coordinates: with first row 100, sensor row 105 is
    // scene row 5.
    const int r = row - m_sceneFirstRow;
    const int c = col - m_sceneFirstCol;
    if (r < 0 || r >= m_sceneRows || c < 0 || c >= m_sceneCols)
        return BACKGROUND;
    return m_scene[size_t(r) * m_sceneCols + c];
}

void SimFrameStore::selectRow(int row)
{
    m_row = row;
    m_readsInRow = 0;
    m_rowPosition = 0;
    // Two bytes per pixel: 5184 bytes for a row of 2592 pixels.
    m_rowBytes.resize(2 * ROW_LENGTH);
    for (int col = 0; col < ROW_LENGTH; ++col) {
        quint16 word = pixelWord(pixel(row, col));
        // Flipping bit 12 changes the 1-bit count in the top nibble, so it no longer matches the
        // 12-bit value.
        if (row == faults.badNibbleRow && col == faults.badNibbleCol)
            word ^= 0x1000;
        m_rowBytes[2 * col] = quint8(word >> 8);
        m_rowBytes[2 * col + 1] = quint8(word & 0xFF);
    }
}

qint64 SimFrameStore::write(const quint8* data, qint64 length)
{
    // Only a two-byte row number, high byte first, is accepted: bytes 0x01 0x2C select row 300.
    // Any other length returns -1 and keeps the current selection.
    if (length != 2)
        return -1;
    selectRow((data[0] << 8) | data[1]);
    return 2;
}

qint64 SimFrameStore::read(quint8* data, qint64 length)
{
    if (length < 0)
        return -1;
    // Reads go on from where the last stopped and end at the row's end: after 5000 bytes a read of
    // 512 gets 184, and the next gets 0.
    qint64 count = std::min<qint64>(length, qint64(m_rowBytes.size()) - m_rowPosition);
    if (m_row == faults.shortReadRow && m_readsInRow == SHORT_READ_INDEX)
        count = std::max<qint64>(0, count - 2);
    ++m_readsInRow;
    if (count > 0)
        std::memcpy(data, m_rowBytes.data() + m_rowPosition, size_t(count));
    m_rowPosition += count;
    return count;
}

bool SimFrameStore::close()
{
    ++closes;
    // The close is counted even when it is made to fail.
    return !faults.closeFails;
}
