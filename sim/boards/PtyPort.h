// A pseudo-terminal standing in for a board's USB serial node.
#pragma once

#include <QString>

// Opens a pty pair, makes the slave raw at once and keeps a slave descriptor open (so the master
// never sees a hang-up when the program closes its side), then links the instrument device path
// (e.g. "/dev/ttyACM0", placed under the path root) to the slave. The board speaks on the master.
// The link is removed again on destruction.
class PtyPort {
public:
    explicit PtyPort(const QString& devicePath);
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Whether the pair was opened and the link made.
    bool isOpen() const { return m_master >= 0 && m_linked; }
    // The board's end, non-blocking; -1 once closed.
    int masterFd() const { return m_master; }
    // The slave's own name ("/dev/pts/N").
    QString slaveName() const { return m_slaveName; }
    // Where the program finds the board (the mapped device path).
    QString linkPath() const { return m_linkPath; }
    // Closes the board's end: the program's side of the line hangs up.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_linked = false;
    QString m_slaveName;
    QString m_linkPath;
};
