// Console lines gathered while a batch is open: nothing is lost or reordered, the lines of other
// threads and of unbatched work still go out at once, and a full buffer does not wait.
#include "ConsoleBatch.h"

#include <QByteArray>
#include <QDebug>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A named category, so the last test can check that a batched line still carries the category's
// name in front of its text.
Q_LOGGING_CATEGORY(namedCategory, "oxel.batchtest")

// Standard error goes to a file for the test's length.
class ConsoleBatchTest : public ::testing::Test {
protected:
    // The message handler goes in before standard error is redirected. The original descriptor is
    // kept in `saved` so that TearDown can put it back.
    void SetUp() override
    {
        ConsoleBatch::installMessageHandler();
        ASSERT_TRUE(capture.open());
        saved = ::dup(STDERR_FILENO);
        ASSERT_GE(saved, 0);
        // From here on, descriptor 2 refers to the temporary file, so every write to standard
        // error lands in `capture`.
        ASSERT_GE(::dup2(capture.handle(), STDERR_FILENO), 0);
    }
    void TearDown() override
    {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    // Descriptor 2 shares this file's offset. Rewinding and then reading to the end leaves that
    // offset at the end, so later console writes are appended after what was read.
    QByteArray written()
    {
        capture.seek(0);
        return capture.readAll();
    }

    QTemporaryFile capture;
    int saved = -1;
};

// The nested batch shows that closing an inner batch writes nothing. Its line comes out with the
// outer batch's lines, in the order written.
TEST_F(ConsoleBatchTest, ABatchsLinesComeOutWholeAndInOrderWhenItCloses)
{
    {
        ConsoleBatch batch;
        qDebug() << "granslm -- row:" << 12;
        ConsoleBatch::write("plain line\n", 11);
        // `print` formats like printf: %f of 1234.5 gives "1234.500000" in the expected text.
        ConsoleBatch::print("GRANS LM: %f\n", 1234.5);
        qDebug().noquote() << QStringLiteral("last");
        {
            ConsoleBatch inner;
            ConsoleBatch::write("inner\n", 6);
        }
        EXPECT_EQ(written(), QByteArray()) << "nothing before the outer batch closes";
    }
    EXPECT_EQ(written(), QByteArray("granslm -- row: 12\nplain line\nGRANS LM: 1234.500000\nlast\ninner\n"));
}

// Unbatched lines go out as they are made. While this thread's batch is open, only "batched" is
// held back, which is why it is missing from the last check.
TEST_F(ConsoleBatchTest, LinesOutsideABatchAndOfOtherThreadsGoOutAtOnce)
{
    qDebug() << "before";
    EXPECT_EQ(written(), QByteArray("before\n"));
    ConsoleBatch batch;
    ConsoleBatch::write("batched\n", 8);
    // The thread is joined before `written()` is read, so its two lines have already reached the
    // file.
    std::thread([] {
        qDebug() << "other thread";
        ConsoleBatch::write("other write\n", 12);
    }).join();
    EXPECT_EQ(written(), QByteArray("before\nother thread\nother write\n"));
}

// Each line is 100 bytes. The loop writes until the file shows anything, and it gives up once
// twice FLUSH_BYTES have gone in without a flush.
TEST_F(ConsoleBatchTest, AFullBufferIsWrittenWithoutWaitingForTheClose)
{
    const QByteArray line(99, 'x');
    const QByteArray withEnd = line + '\n';
    size_t lines = 0;
    {
        ConsoleBatch batch;
        while (written().isEmpty()) {
            ConsoleBatch::write(withEnd.constData(), size_t(withEnd.size()));
            ++lines;
            ASSERT_LE(lines * 100, 2 * ConsoleBatch::FLUSH_BYTES) << "the buffer was never written";
        }
        // An early flush writes at least FLUSH_BYTES and stops on a line end, never in the middle
        // of a line.
        EXPECT_GE(written().size(), qsizetype(ConsoleBatch::FLUSH_BYTES)) << "only whole buffers";
        EXPECT_TRUE(written().endsWith('\n'));
        ConsoleBatch::write("tail\n", 5);
    }
    // After the close, every line comes out exactly once and in order, with the tail last.
    EXPECT_EQ(written(), withEnd.repeated(qsizetype(lines)) + "tail\n");
}

TEST_F(ConsoleBatchTest, BatchedLinesKeepQtsCategoryPrefixAndPrintsAreCut)
{
    {
        ConsoleBatch batch;
        qCDebug(namedCategory) << "named";
        qDebug() << "plain";
        // The 2000-byte string leaves only 1023 bytes, so even the format's newline is cut off.
        ConsoleBatch::print("%s\n", QByteArray(2000, 'y').constData());
    }
    EXPECT_EQ(written(), QByteArray("oxel.batchtest: named\nplain\n") + QByteArray(1023, 'y'))
        << "a print longer than its buffer keeps its first 1023 bytes";
}

}  // namespace
