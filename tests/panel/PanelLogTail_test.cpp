// The log pane's reader: the end of a long log from a line start, then what is appended, and a
// new or late log from its start.
#include "panel/PanelLogTail.h"

#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

void append(const QString& path, const QByteArray& text, QIODevice::OpenMode mode = QIODevice::Append)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    file.write(text);
}

TEST(PanelLogTail, StartsAtALineNearTheEndThenFollowsTheFile)
{
    ScopedRoot root;
    const QString path = root.path() + QStringLiteral("/Oxelm.log");
    QByteArray old;
    for (int line = 0; old.size() < 2 * PanelLogTail::START_BYTES; ++line)
        old += "line " + QByteArray::number(line) + " of the earlier run\n";
    append(path, old);
    PanelLogTail tail(path);
    const QByteArray first = tail.take();
    EXPECT_LE(first.size(), PanelLogTail::START_BYTES);
    EXPECT_TRUE(first.startsWith("line ")) << first.left(20).constData();
    EXPECT_TRUE(old.endsWith(first));

    append(path, "STARTING APPLICATION\n");
    EXPECT_EQ(tail.take(), QByteArray("STARTING APPLICATION\n"));
    EXPECT_EQ(tail.take(), QByteArray());

    // A new, shorter log replaces the old one.
    append(path, "new log\n", QIODevice::WriteOnly | QIODevice::Truncate);
    EXPECT_EQ(tail.take(), QByteArray("new log\n"));
}

TEST(PanelLogTail, ALogThatAppearsLaterIsFollowedFromItsStart)
{
    ScopedRoot root;
    const QString path = root.path() + QStringLiteral("/Oxelm.log");
    PanelLogTail tail(path);
    EXPECT_EQ(tail.take(), QByteArray());
    const QByteArray log = QByteArray("STARTING APPLICATION\n") + QByteArray(2 * PanelLogTail::START_BYTES, 'x') + '\n';
    append(path, log);
    QByteArray read;
    for (QByteArray piece; !(piece = tail.take()).isEmpty();)
        read += piece;
    EXPECT_EQ(read, log);
}

}  // namespace
