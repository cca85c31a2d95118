// One camera frame as the sensor delivered it, and its raw image file.
#include "ifinder/RawImage.h"

#include "Log.h"
#include "ifinder/CalrodAnalyzer.h"
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint16 HEADER_REVISION_0 = 0;
constexpr qint16 HEADER_REVISION_1 = 1;
// Bytes after the revision word of a revision-1 header, and after the pixels (length + MD5).
constexpr int REV1_HEADER_REST = 26;
constexpr quint32 DIGEST_LENGTH = 16;
constexpr quint32 NUMBER_MASK = 0x3FFFFFFF;
constexpr quint32 PREVIOUSLY_SPUN_BIT = 1u << 30;
constexpr quint32 FROM_FILE_BIT = 1u << 31;

// Date fields of the stamp from the lowest bits up: minute, hour, day, month, year.
constexpr int STAMP_WIDTHS[5] = {6, 5, 5, 4, 7};
constexpr int STAMP_LIMITS[5] = {59, 23, 31, 12, 99};
// Shifts of year, month, day, hour and minute when packing.
constexpr int STAMP_SHIFTS[5] = {20, 16, 11, 6, 0};

// The decimal integer at the start of the text as atoi reads it: leading white space, one sign,
// digits up to the first other character; 0 without digits. Saturates far beyond any use.
qint64 leadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = qMin<qint64>(value * 10 + (text[i].unicode() - u'0'), qint64(1) << 40);
    return negative ? -value : value;
}

// The number word: the number text in bits 0-29 (0 when it does not fit there) and the flags.
quint32 numberWord(const ImageEnvironment& env)
{
    const qint64 number = leadingInteger(env.numberText);
    quint32 word = (number >= 0 && number <= NUMBER_MASK) ? quint32(number) : 0;
    if (env.fromFile)
        word |= FROM_FILE_BIT;
    if (env.previouslySpun)
        word |= PREVIOUSLY_SPUN_BIT;
    return word;
}

// The first ten characters of "yyMMddhhmmss" packed into the date-time stamp.
quint32 packDate(const QString& dateText)
{
    quint32 stamp = 0;
    for (int k = 0; k < 5; ++k) {
        const QStringView pair = QStringView(dateText).mid(qMin<qsizetype>(2 * k, dateText.size()), 2);
        stamp |= (quint32(leadingInteger(pair)) & 0xFF) << STAMP_SHIFTS[k];
    }
    return stamp;
}

// The stamp unpacked to "yyMMddhhmm", or empty when a field is out of range or bits remain.
QString unpackDate(quint32 stamp)
{
    QString text;
    for (int k = 0; k < 5; ++k) {
        const quint32 value = stamp & ((1u << STAMP_WIDTHS[k]) - 1);
        stamp >>= STAMP_WIDTHS[k];
        if (value > quint32(STAMP_LIMITS[k])) {
            qDebug("Bad TDS -- max()");
            return QString();
        }
        text.prepend(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
        qDebug().noquote() << " --+-- " << text;
    }
    if (stamp != 0) {
        qDebug("Bad TDS -- leftovers");
        return QString();
    }
    return text;
}

// What a file of this type is, for the reason a file that is no regular file is not read.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// The system's text for an error number, as the rest of a sentence.
QString reasonText(int errorNumber)
{
    QString text = qt_error_string(errorNumber);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

}  // namespace

RawImage::bayer RawImage::bayerForWindow(short firstRow, short firstCol)
{
    static constexpr bayer lookup[4] = {gr, rg, bg, gb};
    return lookup[(firstRow & 1) * 2 + (firstCol & 1)];
}

bool RawImage::scaleInRange(double ppm)
{
    return std::isfinite(ppm) && ppm >= CalrodAnalyzer::MIN_PPM && ppm <= CalrodAnalyzer::MAX_PPM;
}

QString RawImage::scaleRangeText()
{
    return QStringLiteral("%1 to %2 pixels per mm").arg(CalrodAnalyzer::MIN_PPM).arg(CalrodAnalyzer::MAX_PPM);
}

RawImage::RawImage(short width, short height, short firstRow, short firstCol, ImageEnvironment& environment)
    : width(width), height(height), firstRow(firstRow), firstCol(firstCol), environment(&environment),
      revision(2)
{
}

RawImage::RawImage(const QString& fileName, ImageEnvironment& environment)
    : width(-1), height(-1), firstRow(-1), firstCol(-1), environment(&environment), revision(0)
{
    readFile(fileName);
}

RawImage::~RawImage() = default;

unsigned short RawImage::getPixel(short row, short col, unsigned short fallback) const
{
    if (row < 0 || row >= height || col < 0 || col >= width)
        return fallback;
    const qsizetype index = qsizetype(row) * width + col;
    return index < pixels.size() ? pixels.at(index) : 0;
}

bool RawImage::openOutputStream(QFileDevice& file, QDataStream& stream)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug("RawImage::openOutputStream: file open FAILED: %s\n", CSTR(fileName));
        return false;
    }
    stream.setDevice(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    return true;
}

bool RawImage::openInputStream(QFile& file, QDataStream& stream, int& descriptor)
{
    // Only a regular file is read: its header is peeked at and read again, and its size must
    // match what the header promises before a pixel is read. The file is opened without waiting,
    // so a named pipe that no process writes cannot hold the reader, and its type is checked on
    // the open file, so the path cannot change between the check and the read.
    descriptor = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        problem = QStringLiteral("cannot be read: ") + reasonText(errno);
    else if (!S_ISREG(status.st_mode))
        problem = QStringLiteral("cannot be read: ") + kindOf(status.st_mode);
    else if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        problem = QStringLiteral("cannot be read: ") + file.errorString();
    if (!problem.isEmpty()) {
        qDebug("RawImage::openInputStream: file open FAILED: %s\n", CSTR(fileName));
        return false;
    }
    stream.setDevice(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    return true;
}

bool RawImage::hasFileHeader(QFileDevice& file)
{
    // A file shorter than four bytes is taken as headerless, like any other whose first word
    // is not 32.
    const QByteArray first = file.read(4);
    file.seek(0);
    return first.size() == 4 && qFromLittleEndian<qint32>(first.constData()) == HEADER_SIZE;
}

bool RawImage::validForWriting() const
{
    if (code == 0) {
        qDebug("RawImage::writeHeader: FAIL: pattern no specified\n");
        return false;
    }
    if (qsizetype(width) * height != pixels.size() || width <= 0 || height <= 0) {
        qDebug("RawImage::writeHeader: FAIL: wrong size: width/height/#pixels = %d/%d/%d\n", width, height,
               int(pixels.size()));
        return false;
    }
    return true;
}

bool RawImage::writeHeader(QDataStream& stream, QCryptographicHash& hash)
{
    QByteArray header;
    QDataStream fields(&header, QIODevice::WriteOnly);
    fields.setByteOrder(QDataStream::LittleEndian);
    fields.setFloatingPointPrecision(QDataStream::SinglePrecision);
    fields << HEADER_REVISION_1 << width << height << firstRow << firstCol << quint16(code)
           << float(environment->ppm) << float(environment->exhaustCTemp) << numberWord(*environment)
           << packDate(environment->dateText);
    hash.addData(header);
    stream << HEADER_SIZE;
    stream.writeRawData(header.constData(), int(header.size()));
    return stream.status() == QDataStream::Ok;
}

bool RawImage::writePixels(QDataStream& stream, QCryptographicHash& hash)
{
    LOG_TRACE_BEGIN();
    QByteArray bytes(pixels.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(pixels.constData(), pixels.size(), bytes.data());
    hash.addData(bytes);
    // A full disk or a file size limit shows only as a short count here.
    const bool written = stream.device()->write(bytes) == bytes.size();
    LOG_TRACE_END();
    return written;
}

bool RawImage::writeFile(const QString& name)
{
    LOG_TRACE_BEGIN();
    fileName = name;
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("filename = %1").arg(name));
    bool result = false;
    // The frame is checked before anything is opened, and the file is written beside its
    // target and renamed over it at the end, so a failed save never damages an older image.
    if (!validForWriting()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("FAILED to save file"));
    } else {
        QSaveFile file(name);
        QDataStream stream;
        QCryptographicHash hash(QCryptographicHash::Md5);
        if (!openOutputStream(file, stream) || !writeHeader(stream, hash)) {
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("FAILED to save file"));
        } else {
            LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Successfully saved file"));
            const bool pixelsWritten = writePixels(stream, hash);
            const QByteArray digest = hash.result();
            stream << DIGEST_LENGTH;
            const bool digestWritten = stream.writeRawData(digest.constData(), int(digest.size())) == digest.size();
            // Only a file written whole, flushed without error, may replace the target; otherwise
            // the temporary is dropped and the target stays as it was.
            result = pixelsWritten && digestWritten && stream.status() == QDataStream::Ok && file.flush()
                     && file.error() == QFileDevice::NoError && file.commit();
        }
    }
    if (!result)
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("FAILED to save file"));
    LOG_TRACE_END();
    return result;
}

bool RawImage::sizeMatches(QFileDevice& file, qint64 trailerBytes)
{
    if (width <= 0 || height <= 0) {
        qDebug("RawImage::RawImage: FAIL: wrong size: width/height = %d/%d\n", width, height);
        problem = QStringLiteral("is not a raw image file: its header gives a frame of %1 x %2").arg(width).arg(height);
    } else if (!Img::Image::holds(width, height)) {
        // Refused from the header, before the file's size is trusted or a pixel allocated: a
        // header can promise gigabytes of a frame no analysis can take.
        qDebug("RawImage::RawImage: FAIL: frame of %d x %d does not fit the analysis image\n", width, height);
        problem = QStringLiteral("a frame of %1 x %2 does not fit the analysis image (%3)")
                      .arg(width)
                      .arg(height)
                      .arg(Img::Image::sizeRangeText());
    } else {
        const qint64 expected = 2 * (qint64(width) * height + trailerBytes);
        if (file.size() == expected)
            return true;
        DPRINTF(LogLevel::DEBUG, "RawImage::RawImage: FAIL: wrong file size: is/expected = %lld/%lld\n",
                (long long)file.size(), (long long)expected);
        problem = QStringLiteral("is truncated or not a raw image file: %1 bytes where its header's %2 x %3 frame needs %4")
                      .arg(file.size())
                      .arg(width)
                      .arg(height)
                      .arg(expected);
    }
    width = -1;
    height = -1;
    return false;
}

bool RawImage::scaleAccepted(float ppm)
{
    // A damaged or foreign header can hold any bit pattern here; the analysis divides by the scale
    // and turns millimetres into columns with it, so only an instrument's scale is taken.
    if (scaleInRange(ppm))
        return true;
    qDebug("RawImage::RawImage: FAIL: scale out of range: %g pixels per mm/%s\n", double(ppm), CSTR(fileName));
    problem = QStringLiteral("header scale %1 pixels per mm is outside %2").arg(double(ppm)).arg(scaleRangeText());
    width = -1;
    height = -1;
    return false;
}

bool RawImage::readHeader(QDataStream& stream, QCryptographicHash& hash)
{
    auto& file = static_cast<QFileDevice&>(*stream.device());
    revision = 0;
    qint32 headerSize = 0;
    stream >> headerSize;
    if (headerSize != HEADER_SIZE) {
        qDebug("RawImage::RawImage: FAIL: wrong header size: %d/%s\n", headerSize, CSTR(fileName));
        problem = QStringLiteral("is not a raw image file: header size %1").arg(headerSize);
        return false;
    }
    const QByteArray word = file.read(2);
    hash.addData(word);
    const qint16 headerRevision = word.size() == 2 ? qFromLittleEndian<qint16>(word.constData()) : -1;

    if (headerRevision == HEADER_REVISION_0) {
        qDebug("RawImage::RawImage: ORIGINAL_VERSION:\n");
        qDebug(" - ORIGINAL");
        revision = 1;
        stream >> width >> height;
        if (!sizeMatches(file, 16))
            return false;
        quint16 bayerCode = 0;
        stream >> firstRow >> firstCol >> bayerCode;
        code = bayer(bayerCode);
        stream.skipRawData(16);
        return true;
    }
    if (headerRevision == HEADER_REVISION_1) {
        qDebug("RawImage::RawImage: FIRST_REVISION:\n");
        qDebug(" - REV_1");
        revision = 2;
        const QByteArray rest = file.read(REV1_HEADER_REST);
        QDataStream fields(rest);
        fields.setByteOrder(QDataStream::LittleEndian);
        fields.setFloatingPointPrecision(QDataStream::SinglePrecision);
        fields >> width >> height;
        if (!sizeMatches(file, REV1_HEADER_REST))
            return false;
        quint16 bayerCode = 0;
        float ppm = 0, exhaust = 0;
        quint32 number = 0, stamp = 0;
        fields >> firstRow >> firstCol >> bayerCode >> ppm >> exhaust >> number >> stamp;
        if (!scaleAccepted(ppm))
            return false;
        code = bayer(bayerCode);
        environment->previouslySpun = (number & PREVIOUSLY_SPUN_BIT) != 0;
        environment->numberText = QString::number(number & NUMBER_MASK);
        environment->ppm = ppm;
        environment->exhaustCTemp = exhaust;
        environment->fromFile = true;
        environment->dateText = unpackDate(stamp);
        hash.addData(rest);
        return true;
    }
    qDebug("RawImage::RawImage: FAIL: wrong word: 0x%04x/%s\n", quint16(headerRevision), CSTR(fileName));
    problem = QStringLiteral("is not a raw image file: header revision %1").arg(headerRevision);
    revision = 0;
    return false;
}

void RawImage::readPixels(QDataStream& stream, QCryptographicHash& hash)
{
    // Read straight into the pixel list; values past the end of the file stay 0.
    const qsizetype count = qsizetype(width) * height;
    pixels.resize(count);
    char* raw = reinterpret_cast<char*>(pixels.data());
    const qint64 got = qMax<qint64>(0, stream.device()->read(raw, count * 2));
    hash.addData(QByteArrayView(raw, got));
    qFromLittleEndian<quint16>(raw, got / 2, pixels.data());
    if (got % 2)
        pixels[got / 2] = 0;
}

void RawImage::checkDigest(QDataStream& stream, QCryptographicHash& hash)
{
    QIODevice& file = *stream.device();
    quint32 length = 0;
    stream >> length;
    const QByteArray stored = file.read(qMin<qint64>(length, file.bytesAvailable()));
    const QByteArray computed = hash.result();
    if (length == quint32(computed.size()) && stored == computed)
        qDebug().noquote().nospace() << "HASHES MATCH: " << stored.toHex();
    else
        qDebug().noquote().nospace() << "HASHES DO NOT MATCH: " << stored.toHex() << " | " << computed.toHex();
}

void RawImage::readFile(const QString& name)
{
    fileName = name;
    problem.clear();
    pixels.clear();
    // The reader closes the descriptor it opened itself, after the file that reads it: every
    // open and close of it is then the reader's own, seen as such by the thread checker too.
    struct OwnDescriptor {
        int number = -1;
        ~OwnDescriptor()
        {
            if (number >= 0)
                ::close(number);
        }
    } descriptor;
    QFile file;
    QDataStream stream;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!openInputStream(file, stream, descriptor.number))
        return;
    if (!hasFileHeader(file)) {
        qDebug("No Header Found");
        const qint64 frameBytes = 2LL * HEADERLESS_WIDTH * HEADERLESS_HEIGHT;
        if (file.size() != frameBytes)
            problem = QStringLiteral("is truncated or not a raw image file: no header, and %1 bytes where a "
                                     "headerless %2 x %3 frame has %4")
                          .arg(file.size())
                          .arg(HEADERLESS_WIDTH)
                          .arg(HEADERLESS_HEIGHT)
                          .arg(frameBytes);
        revision = 1;
        width = HEADERLESS_WIDTH;
        height = HEADERLESS_HEIGHT;
        code = gr;
        firstRow = 0;
        firstCol = 0;
        readPixels(stream, hash);
    } else if (readHeader(stream, hash)) {
        readPixels(stream, hash);
        if (revision == 2)
            checkDigest(stream, hash);
    }
}
