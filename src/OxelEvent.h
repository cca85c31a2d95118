// The process-wide queue of notices that the rotor drives post and the top machine drains.
#pragma once

#include <QEvent>
#include <QMutex>
#include <QQueue>

// A first-in, first-out queue of events, never delivered to an object: posted from a board link's
// thread or the main thread, taken on the main thread, one per tick. The queue owns what it holds;
// an event taken out belongs to the taker.
class OxelEvent {
public:
    // A rotor drive started a run step and set a new expected end of the run.
    static constexpr int RUN_STEP_STARTED = 1011;

    static void post(int type);
    static void post(QEvent* event);
    static QEvent* getOxelEvent();
    // The queue's set-up and clean-up entry points. The queue needs neither: it exists from
    // program start and hands its events to the taker, so init() answers 1 and clear() leaves
    // the queue as it is.
    static int init();
    static void clear();

private:
    static QMutex mutex;
    static QQueue<QEvent*> queue;
};
