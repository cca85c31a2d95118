// Finds out which USB serial node belongs to which board.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QDir;

// Probes every "ttyACM*" node of the platform's "/dev" (Platform::devicePath) for its board's
// identity, one node after the other, each over a short-lived port and link, and records the node
// of each board id. A simulated run without a path root has no device folder and finds nothing.
class AcmIdentify {
public:
    AcmIdentify() = default;

    // Identifies all candidate nodes; always 1.
    int run();
    void identifyDevices(QDir& dir, QStringList& names);
    // Probes one node and records its board; the node is closed again on return.
    void identifyDevice(QString& path);
    // The node on which a board with `boardId` answered, or an empty text.
    QString device(int boardId) const { return m_boards.value(boardId); }

private:
    // The temporary link's id while a node is probed.
    static constexpr int PROBE_LINK_ID = 2;

    QMap<int, QString> m_boards;
};
