// Finds out which USB serial node belongs to which board.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDir;

// Probes every "ttyACM*" node of the platform's "/dev" (Platform::devicePath) for its board's
// identity, one node after the other, and records the node of each board id. A simulated run
// without a path root has no device folder and finds nothing.
class AcmIdentify {
public:
    // Probes one node: the id of the board that answered on it, if any; the node is closed again
    // on return.
    using Probe = std::function<std::optional<int>(const QString& node)>;

    // Each node is probed over a short-lived port and link of its own (probeOverLink), unless
    // `probe` is given (a test that records the nodes that would be opened).
    explicit AcmIdentify(Probe probe = nullptr);

    // Identifies all candidate nodes; always 1.
    int run();
    void identifyDevices(QDir& dir, QStringList& names);
    // Probes one node and records its board.
    void identifyDevice(QString& path);
    // The node on which a board with `boardId` answered, or an empty text.
    QString device(int boardId) const { return m_boards.value(boardId); }

    // The id of the board that answers a board-information request on `node`, over a port and
    // link opened for it and closed again before returning.
    static std::optional<int> probeOverLink(const QString& node);

private:
    // The temporary link's id while a node is probed.
    static constexpr int PROBE_LINK_ID = 2;

    Probe probe;
    QMap<int, QString> m_boards;
};
