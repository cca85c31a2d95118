// The kernel's mount table and the instrument's storage under a test's path root.
#pragma once

#include "MountTable.h"
#include "SimStorage.h"
#include "platform/sim/SimMountTable.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

// Writes "/proc/mounts" under the current path root with `lines`.
inline void writeMountTable(const QList<QByteArray>& lines)
{
    ASSERT_TRUE(SimMountTable::write(lines));
}

// The table's lines now, without the empty one after the last line feed.
inline QList<QByteArray> mountTableLines()
{
    QList<QByteArray> lines = MountTable::read().lines;
    lines.removeAll(QByteArray());
    return lines;
}

// The instrument's storage as the simulator starts it: the root and the internal storage mounted.
inline void setUpStorage()
{
    ASSERT_TRUE(SimStorage::setUp());
}
