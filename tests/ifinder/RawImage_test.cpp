// Tests of the raw image file: exact bytes, digest check, older forms and refused files.
#include "ifinder/RawImage.h"

#include "DebugCapture.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/SpecialFiles.h"
#include "ifinder/ImageEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <future>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A 3 x 2 frame at sensor row 1, column 2, written with a fixed environment. Its file, byte by
// byte, as the format lays it out (header, pixels, length 16, MD5 of bytes 4 to the pixels' end).
const char* const SMALL_FRAME_FILE =
    "20000000" "0100" "0300" "0200" "0100" "0200" "7267" "00003342" "0000cc41" "39300040" "6a7c8301"
    "0100ff0f34120000ff0fcdab" "10000000" "17893b95dab968bdc6cec0353801dc1c";
// The six pixels in the order the frame stores them, row by row. They include values past 12 bits
// (0x1234, 0xABCD), so the exact read-back in the tests shows that all 16 bits of each word
// survive the file.
const unsigned short SMALL_FRAME_PIXELS[6] = {0x0001, 0x0FFF, 0x1234, 0, 4095, 0xABCD};

// Builds the 3 x 2 frame whose file is SMALL_FRAME_FILE. env is declared before frame, so it
// already exists when frame is built from it. Fields changed in env after that still reach the
// written file, as the scale test shows by setting ppm on a finished SmallFrame.
struct SmallFrame {
    ImageEnvironment env{QStringLiteral("12345"), 44.75};
    RawImage frame{3, 2, 1, 2, env};
    SmallFrame()
    {
        env.exhaustCTemp = 25.5;
        env.intakeCTemp = 30.0;
        // Stored in the file and returned by the reader together with the serial number.
        env.previouslySpun = true;
        // Twelve digits including seconds; the reader gives back only the first ten, so the last
        // two are dropped on the way to the file.
        env.dateText = QStringLiteral("240315174209");
        // Pixels are appended in storage order; width × height of them (6) must be present, or
        // writeHeader refuses the save.
        for (unsigned short value : SMALL_FRAME_PIXELS)
            frame.append(value);
        // Required before writing: without a Bayer pattern writeHeader fails with "pattern no
        // specified".
        frame.setBayer(RawImage::gr);
    }
};

// A file that cannot be opened reads as an empty array, so a missing file fails a comparison
// instead of throwing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // WriteOnly with Truncate replaces any earlier content, so one name can be reused across the
    // cases of a loop.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Encodes a 16-bit value little-endian, the byte order of every word in the format.
QByteArray le16(qint16 value)
{
    QByteArray bytes(2, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Each test gets a fresh temporary directory, which QTemporaryDir removes when the fixture is
// destroyed; path() joins a bare name onto it.
class RawImageFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir dir;
};

TEST_F(RawImageFile, WritesTheRevisionOneFileByteForByte)
{
    SmallFrame small;
    ASSERT_TRUE(small.frame.writeFile(path("small.raw")));
    // Compares hex text so that a failure prints both layouts readably.
    EXPECT_EQ(readAll(path("small.raw")).toHex(), QByteArray(SMALL_FRAME_FILE));
}

TEST_F(RawImageFile, ReadsBackFrameAndEnvironmentWithMatchingDigest)
{
    writeAll(path("small.raw"), QByteArray::fromHex(SMALL_FRAME_FILE));
    ImageEnvironment env;
    DebugCapture debug;
    RawImage image(path("small.raw"), env);

    EXPECT_TRUE(debug.has(QStringLiteral("HASHES MATCH: 17893b95dab968bdc6cec0353801dc1c")));
    EXPECT_TRUE(image.readProblem().isEmpty());
    // Across these tests getRevision reports the header's revision word plus one: 2 for this
    // revision-one file, 1 for a revision-zero or headerless file. It is 0 when the header was
    // refused or the file was never opened.
    EXPECT_EQ(image.getRevision(), 2);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getFirstRow(), 1);
    EXPECT_EQ(image.getFirstCol(), 2);
    EXPECT_EQ(image.getBayer(), RawImage::gr);
    EXPECT_EQ(*image.getPixels(), QList<unsigned short>(std::begin(SMALL_FRAME_PIXELS), std::end(SMALL_FRAME_PIXELS)));
    // The scale is stored as a float, so 44.75 must come back as its float-rounded value.
    EXPECT_EQ(env.ppm, double(44.75f));
    EXPECT_EQ(env.exhaustCTemp, double(25.5f));
    // The intake temperature is not written, so the reader leaves it at its "no temperature"
    // marker even though SmallFrame set 30.0.
    EXPECT_EQ(env.intakeCTemp, ImageEnvironment::NO_TEMPERATURE);  // not stored
    EXPECT_EQ(env.numberText, QStringLiteral("12345"));
    EXPECT_TRUE(env.previouslySpun);
    EXPECT_TRUE(env.fromFile);
    EXPECT_EQ(env.dateText, QStringLiteral("2403151742"));  // the seconds are not stored
}

TEST_F(RawImageFile, DamagedPixelIsReportedAndStillLoaded)
{
    QByteArray bytes = QByteArray::fromHex(SMALL_FRAME_FILE);
    // Pixels begin after the 32-byte header. The third pixel starts at 32 + 2 × 2 = 36, and its
    // little-endian low byte 0x34 becomes 0x35, giving 0x1235.
    bytes[32 + 4] = char(0x35);  // third pixel 0x1234 -> 0x1235
    writeAll(path("damaged.raw"), bytes);
    ImageEnvironment env;
    DebugCapture debug;
    RawImage image(path("damaged.raw"), env);

    // The message shows the stored digest, then " | " and what follows it. The damaged pixel is
    // still loaded, so a digest mismatch is reported but does not refuse the frame.
    EXPECT_TRUE(debug.has(QStringLiteral("HASHES DO NOT MATCH: 17893b95dab968bdc6cec0353801dc1c | ")));
    EXPECT_FALSE(debug.has(QStringLiteral("HASHES MATCH")));
    ASSERT_EQ(image.getPixels()->size(), 6);
    EXPECT_EQ(image.getPixels()->at(2), 0x1235);
}

TEST_F(RawImageFile, DigestCoversHeaderFromOffsetFourToThePixelsEnd)
{
    SmallFrame small;
    // getPixels gives write access to the list, so the fixture's pixels can be swapped for 0,
    // 1000, … 5000 before the save.
    small.frame.getPixels()->clear();
    for (int i = 0; i < 6; ++i)
        small.frame.append(quint16(i * 1000));
    ASSERT_TRUE(small.frame.writeFile(path("f.raw")));
    const QByteArray bytes = readAll(path("f.raw"));
    // 32 header bytes, 12 pixel bytes, a 4-byte length and a 16-byte digest: 64 = 2 × (6 + 26).
    ASSERT_EQ(bytes.size(), 2 * (6 + 26));
    // The digest covers bytes 4 through 43: the header without its first word (28 bytes) plus the
    // 12 pixel bytes.
    const QByteArray covered = bytes.mid(4, 28 + 12);
    EXPECT_EQ(bytes.mid(44, 4).toHex(), QByteArray("10000000"));
    EXPECT_EQ(bytes.mid(48), QCryptographicHash::hash(covered, QCryptographicHash::Md5));
}

TEST_F(RawImageFile, EnvironmentFieldsRoundTripTheirEdgeValues)
{
    struct Case {
        const char* numberText;
        const char* dateText;
        bool spun;
        const char* numberBack;
        const char* dateBack;
    };
    const Case cases[] = {
        {"000000000", "", false, "0", "0000000000"},          // default serial, empty date: stamp 0
        {" +42abc", "9912312359", true, "42", "9912312359"},  // atoi-like number, largest date
        {"9999999999999", "2401010000", false, "0", "2401010000"},  // too big for 30 bits: 0
        {"-5", "2401010000", true, "0", "2401010000"},              // negative: 0, flags intact
        {"1073741823", "2401010000", false, "1073741823", "2401010000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numberText);
        // Only the serial text is given, so the scale is whatever ImageEnvironment defaults to.
        ImageEnvironment written{QLatin1String(c.numberText)};
        written.dateText = QLatin1String(c.dateText);
        written.previouslySpun = c.spun;
        written.fromFile = true;
        RawImage frame(2, 2, 0, 0, written);
        for (int i = 0; i < 4; ++i)
            frame.append(100);
        frame.setBayer(RawImage::rg);
        ASSERT_TRUE(frame.writeFile(path("env.raw")));

        ImageEnvironment env;
        RawImage back(path("env.raw"), env);
        EXPECT_EQ(env.numberText, QLatin1String(c.numberBack));
        EXPECT_EQ(env.dateText, QLatin1String(c.dateBack));
        EXPECT_EQ(env.previouslySpun, c.spun);
        // Each case also uses the rg pattern, checking a Bayer code other than the fixture's gr.
        EXPECT_EQ(back.getBayer(), RawImage::rg);
    }
}

TEST_F(RawImageFile, BadDateStampGivesEmptyDateButLoadsPixels)
{
    struct Case {
        quint32 stamp;
        const char* message;
    };
    const Case cases[] = {
        {(24u << 20) | (13u << 16) | (1u << 11), "Bad TDS -- max()"},  // month 13
        {(1u << 27) | (24u << 20) | (1u << 16), "Bad TDS -- leftovers"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = QByteArray::fromHex(SMALL_FRAME_FILE);
        // The date stamp is the 32-bit word at byte offset 28 of the header.
        qToLittleEndian(c.stamp, bytes.data() + 28);
        writeAll(path("date.raw"), bytes);
        ImageEnvironment env;
        // Preset so that the empty result proves the reader clears a bad date instead of leaving
        // the old text.
        env.dateText = QStringLiteral("unchanged");
        DebugCapture debug;
        RawImage image(path("date.raw"), env);
        EXPECT_TRUE(debug.has(QLatin1String(c.message)));
        EXPECT_TRUE(env.dateText.isEmpty());
        EXPECT_EQ(image.getPixels()->size(), 6);
    }
}

TEST_F(RawImageFile, ReadsRevisionZeroFile)
{
    // A revision-zero header is also 32 bytes, with revision word 0, but it has no digest: 16
    // header bytes, 16 skipped bytes and 12 pixel bytes make 44.
    QByteArray bytes = QByteArray::fromHex("20000000" "0000" "0300" "0200" "0400" "0500" "6267");
    bytes += QByteArray(16, char(0x7F));  // four words the reader skips
    bytes += QByteArray::fromHex("0100020003000400050006ff");
    ASSERT_EQ(bytes.size(), 2 * (6 + 16));
    writeAll(path("rev0.raw"), bytes);
    ImageEnvironment env;
    env.ppm = 10.0;
    RawImage image(path("rev0.raw"), env);

    EXPECT_EQ(image.getRevision(), 1);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getFirstRow(), 4);
    EXPECT_EQ(image.getFirstCol(), 5);
    EXPECT_EQ(image.getBayer(), RawImage::gb);
    // The last pixel's bytes 06 ff read little-endian as 0xFF06.
    EXPECT_EQ(*image.getPixels(), (QList<unsigned short>{1, 2, 3, 4, 5, 0xFF06}));
    // A revision-zero file carries no environment, so neither ppm nor fromFile is touched.
    EXPECT_EQ(env.ppm, 10.0);  // the environment is not touched
    EXPECT_FALSE(env.fromFile);
}

TEST_F(RawImageFile, ReadsHeaderlessDumpOfAnyLengthAsFullGrFrame)
{
    QByteArray full;
    // 518400 words of i % 4096: the pixel at index 2 is 2, and the last is 518399 % 4096 = 2303.
    for (int i = 0; i < 2592 * 200; ++i)
        full += le16(qint16(i % 4096));
    // Five bytes whose first word is 33, not 32, so the reader treats them as headerless; the odd
    // length leaves half a word at the end.
    const QByteArray shortDump = QByteArray::fromHex("2100000007");  // first word 33, odd length
    struct Case {
        QByteArray bytes;
        unsigned short pixel2;
        unsigned short lastPixel;
    };
    // Any first word other than 32 is taken as a headerless 2592 x 200 gr frame, and short input
    // is filled out with zeros.
    const Case cases[] = {{full, 2, (2592 * 200 - 1) % 4096}, {shortDump, 0, 0}, {QByteArray(), 0, 0}};
    for (const Case& c : cases) {
        writeAll(path("dump.raw"), c.bytes);
        ImageEnvironment env;
        DebugCapture debug;
        RawImage image(path("dump.raw"), env);
        EXPECT_TRUE(debug.has(QStringLiteral("No Header Found")));
        EXPECT_EQ(image.getRevision(), 1);
        EXPECT_EQ(image.getWidth(), 2592);
        EXPECT_EQ(image.getHeight(), 200);
        EXPECT_EQ(image.getBayer(), RawImage::gr);
        EXPECT_EQ(image.getFirstRow(), 0);
        EXPECT_EQ(image.getFirstCol(), 0);
        ASSERT_EQ(image.getPixels()->size(), 518400);
        EXPECT_EQ(image.getPixels()->at(2), c.pixel2);
        // Padded for the machine, but not what a headerless frame holds.
        EXPECT_EQ(image.readProblem().isEmpty(), c.bytes.size() == 2 * 518400) << image.readProblem().toStdString();
        EXPECT_EQ(image.getPixels()->last(), c.lastPixel);
    }
    // A default environment's serial text is "0".
    EXPECT_EQ(ImageEnvironment().numberText, QStringLiteral("0"));
}

TEST_F(RawImageFile, RefusesFilesOfTheWrongSizeOrForm)
{
    const QByteArray good = QByteArray::fromHex(SMALL_FRAME_FILE);
    QByteArray wrongWord = good;
    wrongWord[4] = 2;
    QByteArray zeroWidth = good;
    // Cut to 52 bytes, the file passes the length check, so only the dimension check can refuse
    // it.
    zeroWidth[6] = 0;  // width 0: 2 x (0 + 26) = 52 bytes would match
    QByteArray negativeSize = good;
    qToLittleEndian(qint16(-3), negativeSize.data() + 6);
    // The product of −3 and −2 matches the six pixels, so again only the dimension check catches
    // it.
    qToLittleEndian(qint16(-2), negativeSize.data() + 8);  // (-3) x (-2) = 6 pixels
    QByteArray headerSize = good;
    headerSize[0] = 0x20;
    headerSize[1] = 0x01;  // 288: not 32, so taken as headerless
    struct Case {
        const char* name;
        QByteArray bytes;
        int revision;
        const char* message;
        const char* problem;
    };
    const Case cases[] = {
        {"longer", good + QByteArray(1, 0), 2, nullptr,
         "is truncated or not a raw image file: 65 bytes where its header's 3 x 2 frame needs 64"},
        {"shorter", good.left(good.size() - 1), 2, nullptr,
         "is truncated or not a raw image file: 63 bytes where its header's 3 x 2 frame needs 64"},
        {"zero width", zeroWidth.left(52), 2, "RawImage::RawImage: FAIL: wrong size",
         "is not a raw image file: its header gives a frame of 0 x 2"},
        {"negative size", negativeSize, 2, "RawImage::RawImage: FAIL: wrong size",
         "is not a raw image file: its header gives a frame of -3 x -2"},
        {"wrong word", wrongWord, 0, "RawImage::RawImage: FAIL: wrong word: 0x0002/",
         "is not a raw image file: header revision 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path("bad.raw"), c.bytes);
        ImageEnvironment env;
        DebugCapture debug;
        RawImage image(path("bad.raw"), env);
        // A refused header still sets the revision it read, except for an unknown revision word,
        // which leaves 0.
        EXPECT_EQ(image.getRevision(), c.revision);
        EXPECT_TRUE(image.getPixels()->isEmpty());
        EXPECT_FALSE(env.fromFile);
        // Width and height stay at −1 whenever the header's revision was accepted but its frame
        // refused.
        if (c.revision != 0) {
            EXPECT_EQ(image.getWidth(), -1);
            EXPECT_EQ(image.getHeight(), -1);
        }
        if (c.message) {
            EXPECT_TRUE(debug.has(QLatin1String(c.message)));
        }
        EXPECT_EQ(image.readProblem(), QLatin1String(c.problem));
    }

    ImageEnvironment env;
    DebugCapture debug;
    // A file that is not there fails in openInputStream, leaving revision 0 and width −1.
    RawImage missing(path("absent.raw"), env);
    EXPECT_TRUE(debug.has(QStringLiteral("RawImage::openInputStream: file open FAILED: ")));
    EXPECT_EQ(missing.getRevision(), 0);
    EXPECT_EQ(missing.getWidth(), -1);
    EXPECT_EQ(missing.readProblem(), QStringLiteral("cannot be read: no such file or directory"));
}

TEST_F(RawImageFile, AHeaderWhoseFrameTheAnalysisCannotHoldIsRefusedBeforeAPixelIsRead)
{
    struct Case {
        qint16 revision;
        qint16 width;
        qint16 height;
        bool fits;
    };
    // Accepted frames run from 2 x 2 to 2592 x 2048 inclusive: one column or row past either end
    // is refused. Revision-zero headers are held to the same limits.
    const Case cases[] = {
        {1, 2592, 2, true}, {1, 2, 2048, true}, {1, 2593, 2, false}, {1, 2, 2049, false},
        {1, 1, 50, false},  {0, 3000, 2, false}, {0, 2, 1, false},
        // 2 GB of pixels the file, sparse, holds as its header promises.
        {1, 32767, 32767, false},
    };
    const QByteArray header = QByteArray::fromHex(SMALL_FRAME_FILE).left(RawImage::HEADER_SIZE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << ": " << c.width << " x " << c.height);
        QByteArray bytes = header;
        qToLittleEndian(c.revision, bytes.data() + 4);
        qToLittleEndian(c.width, bytes.data() + 6);
        qToLittleEndian(c.height, bytes.data() + 8);
        writeAll(path("big.raw"), bytes);
        // Past the header the pixels and, in revision 1, the digest's length and the digest.
        const qint64 trailer = c.revision == 1 ? 20 : 0;
        // For the first case that is 32 + 2 × 2592 × 2 + 20 = 10420 bytes, so only the frame's
        // dimensions can cause a refusal.
        ASSERT_TRUE(QFile::resize(path("big.raw"), RawImage::HEADER_SIZE + 2LL * c.width * c.height + trailer));
        ImageEnvironment env;
        RawImage image(path("big.raw"), env);
        if (c.fits) {
            EXPECT_TRUE(image.readProblem().isEmpty()) << image.readProblem().toStdString();
            EXPECT_EQ(image.getPixels()->size(), qsizetype(c.width) * c.height);
            continue;
        }
        EXPECT_EQ(image.readProblem(), QStringLiteral("a frame of %1 x %2 does not fit the analysis image "
                                                      "(2 x 2 to 2592 x 2048)")
                                           .arg(c.width)
                                           .arg(c.height));
        EXPECT_TRUE(image.getPixels()->isEmpty());
        // Zero capacity shows that the refusal comes before any pixel storage is reserved.
        EXPECT_EQ(image.getPixels()->capacity(), 0);
        EXPECT_EQ(image.getWidth(), -1);
        EXPECT_FALSE(env.fromFile);
    }
}

TEST_F(RawImageFile, OnlyARegularFileIsReadAndAnyOtherIsRefusedWithoutWaiting)
{
    // A named pipe with no writer would block a plain open or read, which is what this test guards
    // against.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(makeNullDevice(path("null")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // A symbolic link to the pipe must be refused like the pipe itself.
    ASSERT_TRUE(QFile::link(path("pipe"), path("to-pipe")));
    struct Case {
        const char* name;
        const char* problem;
    };
    const Case cases[] = {
        {"pipe", "cannot be read: it is a named pipe, not a regular file"},
        {"to-pipe", "cannot be read: it is a named pipe, not a regular file"},
        {"null", "cannot be read: it is a device, not a regular file"},
        {"folder", "cannot be read: it is a directory"},
        {"absent.raw", "cannot be read: no such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageEnvironment env;
        // The read runs on its own thread so that a blocking open can be timed out. The lambda
        // borrows c and env, and the wait below keeps them alive until the read ends.
        auto read = std::async(std::launch::async, [&] { return RawImage(path(c.name), env).readProblem(); });
        if (read.wait_for(std::chrono::milliseconds(HANG_BOUND_MS)) != std::future_status::ready) {
            // A writer that comes and goes lets the stuck open and read go on to the pipe's end.
            ::close(::open(QFile::encodeName(path(c.name)).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            read.wait();
            ADD_FAILURE() << "the read waited for a writer";
            continue;
        }
        EXPECT_EQ(read.get(), QLatin1String(c.problem));
    }
}

TEST_F(RawImageFile, HeaderScaleOutsideTheInstrumentsRangeIsRefused)
{
    struct Case {
        double ppm;
        bool accepted;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The accepted range is 39.81 to 47.91 inclusive. NaN, infinities, zero, negatives and values
    // just outside either end are refused.
    const Case cases[] = {{std::nan(""), false}, {inf, false},   {-inf, false},  {0.0, false},
                          {-44.0, false},        {1e30, false},  {39.8, false},  {47.92, false},
                          {39.81, true},         {44.0, true},   {47.91, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppm);
        SmallFrame small;
        small.env.ppm = c.ppm;
        ASSERT_TRUE(small.frame.writeFile(path("scale.raw")));
        ImageEnvironment env;
        env.ppm = 12.5;
        RawImage image(path("scale.raw"), env);
        if (c.accepted) {
            EXPECT_TRUE(image.readProblem().isEmpty()) << image.readProblem().toStdString();
            EXPECT_EQ(image.getPixels()->size(), 6);
            // The scale passes through a float in the file, so the expected value is rounded the
            // same way.
            EXPECT_EQ(env.ppm, double(float(c.ppm)));
            EXPECT_TRUE(env.fromFile);
            continue;
        }
        // Refused like a wrong size: no pixels, and the environment keeps its own scale.
        EXPECT_EQ(image.getWidth(), -1);
        EXPECT_TRUE(image.getPixels()->isEmpty());
        // On refusal the caller's environment keeps its own scale of 12.5 and fromFile stays
        // false.
        EXPECT_EQ(env.ppm, 12.5);
        EXPECT_FALSE(env.fromFile);
        EXPECT_TRUE(image.readProblem().startsWith(QStringLiteral("header scale ")));
        EXPECT_TRUE(image.readProblem().endsWith(QStringLiteral(" pixels per mm is outside 39.81 to 47.91 pixels per mm")))
            << image.readProblem().toStdString();
    }
    EXPECT_FALSE(RawImage::scaleInRange(std::nan("")));
    EXPECT_TRUE(RawImage::scaleInRange(44.75));
}

TEST_F(RawImageFile, FailedSaveKeepsTheExistingFile)
{
    const QByteArray old = QByteArray::fromHex(SMALL_FRAME_FILE);
    writeAll(path("keep.raw"), old);
    ImageEnvironment env;
    // A frame with no Bayer pattern set, refused by writeHeader.
    RawImage noBayer(2, 2, 0, 0, env);
    for (int i = 0; i < 4; ++i)
        noBayer.append(1);
    // Holds one pixel where 2 x 2 needs four, refused as a wrong size.
    RawImage shortList(2, 2, 0, 0, env);
    shortList.append(1);
    shortList.setBayer(RawImage::gr);

    LogCapture log;
    DebugCapture debug;
    EXPECT_FALSE(noBayer.writeFile(path("keep.raw")));
    EXPECT_FALSE(shortList.writeFile(path("keep.raw")));
    SmallFrame small;
    // A directory that does not exist makes openOutputStream fail.
    EXPECT_FALSE(small.frame.writeFile(path("no/such/dir/x.raw")));

    EXPECT_EQ(readAll(path("keep.raw")), old);
    // No partial or temporary file is left beside the kept one after any of the three failures.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.raw")});
    EXPECT_TRUE(debug.has(QStringLiteral("RawImage::writeHeader: FAIL: pattern no specified")));
    EXPECT_TRUE(debug.has(QStringLiteral("RawImage::writeHeader: FAIL: wrong size: width/height/#pixels = 2/2/1")));
    EXPECT_TRUE(debug.has(QStringLiteral("RawImage::openOutputStream: file open FAILED: ")));
    // The three failures together log six "FAILED to save" lines naming RawImage.cpp.
    EXPECT_EQ(log.lines().filter(QRegularExpression(QStringLiteral("^FAILED to save file :.*RawImage.cpp"))).size(), 6);
    EXPECT_FALSE(log.contains(QStringLiteral("Successfully saved file")));
}

TEST_F(RawImageFile, SaveCutShortByTheFileSizeLimitFailsAndKeepsTheExistingFile)
{
    const QByteArray old = QByteArray::fromHex(SMALL_FRAME_FILE);
    writeAll(path("keep.raw"), old);
    // 20,000 bytes of pixels against a limit of 4096: the write stops part-way, as on a full disk.
    ImageEnvironment env;
    // 100 × 100 pixels make 20,000 bytes, far past the 4096-byte limit set in the child.
    RawImage big(100, 100, 0, 0, env);
    for (int i = 0; i < 100 * 100; ++i)
        big.append(quint16(i & 0x0FFF));
    big.setBayer(RawImage::gr);
    const QString target = path("keep.raw");

    // The limit is set only in a forked child, so the test process keeps writing normally.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit binds root too; past it a write fails with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        LogCapture log;
        DebugCapture debug;
        // The exit status inverts the result: 0 means writeFile reported the failure, as the
        // parent expects.
        _exit(big.writeFile(target) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-off save reported success";
    // The cut-short save must leave the earlier file's bytes intact.
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.raw")});
}

TEST(RawImage, BayerCodesAndTheCameraLookupRule)
{
    EXPECT_EQ(RawImage::gr, 0x6772);
    EXPECT_EQ(RawImage::rg, 0x7267);
    EXPECT_EQ(RawImage::bg, 0x6267);
    EXPECT_EQ(RawImage::gb, 0x6762);
    // The pattern follows the parity of the two arguments: even/even gives gr, even/odd rg,
    // odd/even bg and odd/odd gb.
    EXPECT_EQ(RawImage::bayerForWindow(0, 0), RawImage::gr);
    EXPECT_EQ(RawImage::bayerForWindow(10, 3), RawImage::rg);
    EXPECT_EQ(RawImage::bayerForWindow(7, 4), RawImage::bg);
    EXPECT_EQ(RawImage::bayerForWindow(1, 1), RawImage::gb);
}

TEST(RawImage, GetPixelFallsBackOutsideTheWindowAndPastTheList)
{
    ImageEnvironment env;
    RawImage frame(3, 2, 0, 0, env);
    for (unsigned short v : {10, 11, 12, 13})
        frame.append(v);
    // The first argument is the row: row 1, column 0 of a 3-wide frame is index 3, which holds 13.
    EXPECT_EQ(frame.getPixel(1, 0, 99), 13);
    // Index 1 × 3 + 2 = 5 lies past the four appended pixels, which gives 0 instead of the
    // fallback.
    EXPECT_EQ(frame.getPixel(1, 2, 99), 0);  // inside the window, past the list's end
    // Any row or column outside the 3 x 2 window returns the given fallback, 99.
    EXPECT_EQ(frame.getPixel(2, 0, 99), 99);
    EXPECT_EQ(frame.getPixel(0, -1, 99), 99);
    EXPECT_EQ(frame.getPixel(0, 3, 99), 99);
}

}  // namespace
