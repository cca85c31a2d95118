// The external printer of a simulated run: a FIFO at the printer's device node, drained here.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>

// Stands in for the parallel-port printer at "/dev/lp0" (under the path root). While present, the
// node is a FIFO that this object holds open for reading and writing, so the program's writer
// always finds a reader and never sees a full pipe for long: a thread drains every byte. The
// bytes are split into jobs after each form feed (0x0C, kept as the job's last byte); each
// finished job goes to the job handler on the draining thread. Absent, the node does not exist.
class SimExternalPrinter {
public:
    static const QString DEVICE_PATH;
    static constexpr char FORM_FEED = 0x0C;

    using JobHandler = std::function<void(const QByteArray& job)>;

    // Absent until connect().
    SimExternalPrinter() = default;
    // Disconnects.
    ~SimExternalPrinter();
    SimExternalPrinter(const SimExternalPrinter&) = delete;
    SimExternalPrinter& operator=(const SimExternalPrinter&) = delete;

    // Makes the FIFO (or takes the one a killed run left) and starts draining it. False with the
    // reason when it cannot, for instance when a file that is not a FIFO stands at the node.
    bool connect(QString* error);
    // Stops draining, closes the FIFO and removes it: the printer is unplugged.
    void disconnect();
    bool isPresent() const;

    // Receives every finished job; none until set.
    void setJobHandler(JobHandler handler);
    // Bytes drained since the last form feed.
    QByteArray pendingJob() const;

private:
    void drain();
    void take(const char* bytes, qsizetype count);

    mutable std::mutex m_lock;
    JobHandler m_jobHandler;
    QByteArray m_job;
    QString m_path;
    int m_fd = -1;
    int m_wakeFd = -1;
    std::thread m_drainer;
};
