// The process-wide queue of notices that the rotor drives post and the top machine drains.
#include "OxelEvent.h"

QMutex OxelEvent::mutex;
QQueue<QEvent*> OxelEvent::queue;

void OxelEvent::post(int type)
{
    post(new QEvent(QEvent::Type(type)));
}

void OxelEvent::post(QEvent* event)
{
    QMutexLocker lock(&mutex);
    queue.enqueue(event);
}

QEvent* OxelEvent::getOxelEvent()
{
    QMutexLocker lock(&mutex);
    return queue.isEmpty() ? nullptr : queue.dequeue();
}

int OxelEvent::init()
{
    return 1;
}

void OxelEvent::clear() {}
