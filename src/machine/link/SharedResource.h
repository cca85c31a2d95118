// A named lock for a resource that several threads use, recording who holds it.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;

// A named, non-recursive lock that records the thread and the name of its holder and logs every
// request for it. Only the holder may give it back.
class SharedResource : public QObject {
    Q_OBJECT
public:
    explicit SharedResource(const QString& name);
    ~SharedResource() override;

    // Takes the lock, waiting as long as needed; always true.
    bool acquire(const QString& who);
    // Takes the lock only when it is free at once.
    bool tryacquire(const QString& who);
    // Takes the lock, waiting at most `timeout` milliseconds.
    bool tryacquire(const QString& who, int timeout);
    // Gives the lock back; false, with an error line, when the calling thread does not hold it.
    bool release(const QString& who);
    // Whether the calling thread holds the lock; logs an error line when it does not.
    bool heldbythis();

    QString holder() const;
    QString name() const { return m_name; }

private:
    void recordHolder(QThread* thread, const QString& who);

    const QString m_name;
    std::atomic<QThread*> m_holderThread{nullptr};
    QString m_holder;
    // Guards m_holder, which other threads read for their log lines.
    mutable QMutex m_recordLock;
    QMutex m_lock;
};
