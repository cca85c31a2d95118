// A named lock for a resource that several threads use, recording who holds it.
#include "machine/link/SharedResource.h"

#include "Log.h"

#include <QThread>

namespace {
const QString NO_HOLDER = QStringLiteral("-none-");
}

SharedResource::SharedResource(const QString& name) : m_name(name), m_holder(NO_HOLDER) {}

SharedResource::~SharedResource() = default;

bool SharedResource::acquire(const QString& who)
{
    DPRINTF(LogLevel::ALL, ": %s attempt to acquire by %s\n", CSTR(m_name), CSTR(who));
    // The holder is recorded only after the lock is taken, so the record never names a thread that
    // is still waiting.
    m_lock.lock();
    recordHolder(QThread::currentThread(), who);
    DPRINTF(LogLevel::ALL, "ShRsrc::acquire: %s acquired by %s\n", CSTR(m_name), CSTR(who));
    return true;
}

bool SharedResource::tryacquire(const QString& who)
{
    DPRINTF(LogLevel::ALL, ": (1): %s attempt to acquire by %s\n", CSTR(m_name), CSTR(who));
    if (!m_lock.tryLock()) {
        DPRINTF(LogLevel::ERROR, ": (1): %s FAILED to acquire by %s\n", CSTR(m_name), CSTR(who));
        return false;
    }
    recordHolder(QThread::currentThread(), who);
    DPRINTF(LogLevel::ALL, ": (1): %s acquired by %s\n", CSTR(m_name), CSTR(who));
    return true;
}

bool SharedResource::tryacquire(const QString& who, int timeout)
{
    DPRINTF(LogLevel::ALL, ": (2): %s attempt to acquire by %s\n", CSTR(m_name), CSTR(who));
    // Returns false when the lock stays taken for the whole `timeout`; as with QMutex::tryLock, a
    // negative `timeout` waits without limit.
    if (!m_lock.tryLock(timeout)) {
        DPRINTF(LogLevel::ERROR, ": (2): %s FAILED to acquire by %s\n", CSTR(m_name), CSTR(who));
        return false;
    }
    recordHolder(QThread::currentThread(), who);
    DPRINTF(LogLevel::ALL, ": (2): %s acquired by %s\n", CSTR(m_name), CSTR(who));
    return true;
}

bool SharedResource::release(const QString& who)
{
    // Unlocking a mutex held by another thread is undefined; such a release is refused.
    if (m_holderThread.load() != QThread::currentThread()) {
        DPRINTF(LogLevel::ERROR, ": FAIL: %s released by %s, held by %s\n", CSTR(m_name), CSTR(who),
                CSTR(holder()));
        return false;
    }
    DPRINTF(LogLevel::ALL, ": %s released by %s\n", CSTR(m_name), CSTR(who));
    // The record is cleared before the unlock; clearing it after would race with the next holder's
    // recordHolder and could erase that holder's name.
    recordHolder(nullptr, NO_HOLDER);
    m_lock.unlock();
    return true;
}

bool SharedResource::heldbythis()
{
    QThread* self = QThread::currentThread();
    // This reads the atomic thread pointer without m_recordLock, so it may run while another
    // thread records itself.
    if (m_holderThread.load() == self)
        return true;
    DPRINTF(LogLevel::ERROR, ": FAIL: thread %s attempted to use bus %s, held by %s\n",
            CSTR(self->objectName()), CSTR(m_name), CSTR(holder()));
    return false;
}

QString SharedResource::holder() const
{
    QMutexLocker locker(&m_recordLock);
    return m_holder;
}

void SharedResource::recordHolder(QThread* thread, const QString& who)
{
    // The name and the thread change together under m_recordLock, so holder() never returns one
    // holder's name with another's thread.
    QMutexLocker locker(&m_recordLock);
    m_holder = who;
    m_holderThread.store(thread);
}
