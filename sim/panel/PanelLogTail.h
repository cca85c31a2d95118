// Follows a log file as it grows, for the front panel's log pane.
#pragma once

#include <QByteArray>
#include <QString>

// Hands out what was appended to the file since the last call. The first call gives at most the
// last START_BYTES of it, from a line start. A file that shrank (a new log) is read from its
// start again; a missing file gives nothing until it appears, and then all of it.
class PanelLogTail {
public:
    static constexpr qint64 START_BYTES = 64 * 1024;
    // At most this much per call, so a burst of logging reaches the page in pieces.
    static constexpr qint64 CHUNK_BYTES = 256 * 1024;

    explicit PanelLogTail(const QString& path) : m_path(path) {}

    QByteArray take();

private:
    QString m_path;
    qint64 m_offset = -1;
};
