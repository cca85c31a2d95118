// The event queue and the key relay.
#include "OxelEvent.h"
#include "OxelKeys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

#include <memory>

TEST(OxelEvent, TakesEventsInPostingOrderThenNull)
{
    // A posted type comes back as an event of that type, RUN_STEP_STARTED as 1011. Events come out
    // first in, first out, and the caller deletes each one it takes. An empty queue gives nullptr.
    EXPECT_EQ(OxelEvent::getOxelEvent(), nullptr);
    OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
    OxelEvent::post(new QEvent(QEvent::Type(1012)));
    std::unique_ptr<QEvent> first(OxelEvent::getOxelEvent());
    std::unique_ptr<QEvent> second(OxelEvent::getOxelEvent());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(int(first->type()), 1011);
    EXPECT_EQ(int(second->type()), 1012);
    EXPECT_EQ(OxelEvent::getOxelEvent(), nullptr);
}

// init() and clear() touch nothing: events queued before either are still taken, in order.
TEST(OxelEvent, InitAnswersOneAndNeitherInitNorClearTouchesTheQueue)
{
    OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
    EXPECT_EQ(OxelEvent::init(), 1);
    OxelEvent::post(new QEvent(QEvent::Type(1012)));
    OxelEvent::clear();
    std::unique_ptr<QEvent> first(OxelEvent::getOxelEvent());
    std::unique_ptr<QEvent> second(OxelEvent::getOxelEvent());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(int(first->type()), 1011);
    EXPECT_EQ(int(second->type()), 1012);
    EXPECT_EQ(OxelEvent::getOxelEvent(), nullptr);
}

TEST(OxelEvent, PostsFromAnotherThreadAreAllTaken)
{
    // 5000 posts race against the taking loop. The loop polls without waiting and only ends once
    // all 5000 have been taken, each deleted as it arrives.
    std::thread poster([] {
        for (int i = 0; i < 5000; ++i)
            OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
    });
    int taken = 0;
    while (taken < 5000) {
        if (QEvent* event = OxelEvent::getOxelEvent()) {
            ++taken;
            delete event;
        }
    }
    poster.join();
    // Once the poster has joined, nothing is left queued, so no post was taken twice.
    EXPECT_EQ(OxelEvent::getOxelEvent(), nullptr);
}

TEST(OxelKeys, RelaysKeyCodesUnchanged)
{
    // keyPressed emits keypress once per call, with the key code as its first argument.
    OxelKeys keys;
    QSignalSpy spy(&keys, &OxelKeys::keypress);
    keys.keyPressed(Qt::Key_Escape);
    keys.keyPressed(Qt::Key_PageDown);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toUInt(), uint(Qt::Key_Escape));
    EXPECT_EQ(spy.at(1).at(0).toUInt(), uint(Qt::Key_PageDown));
}

TEST(OxelKeys, TimeSinceReferenceRoundsToMilliseconds)
{
    // Nanoseconds are rounded on their own and truncated toward zero, then whole seconds added.
    struct Case { long seconds; long nanoseconds; int expected; };
    // Take {2, -400000000}: adding half a millisecond gives -399500000 ns, which truncates toward
    // zero to -399 ms, and adding 2000 ms gives 1601. In {1, -500001} the sum is -1 ns, so 0 ms,
    // and the result is 1000.
    const Case cases[] = {{0, 0, 0}, {0, 1499999, 1}, {0, 1500000, 2}, {2, -400000000, 1601}, {1, -500001, 1000}};
    const timespec from{100, 500000000};
    for (const Case& c : cases) {
        // Nanoseconds are added without carrying into seconds, so to may hold a negative tv_nsec.
        timespec to{from.tv_sec + c.seconds, from.tv_nsec + c.nanoseconds};
        EXPECT_EQ(OxelKeys::millisecondsBetween(from, to), c.expected) << c.seconds << "s " << c.nanoseconds << "ns";
    }
    OxelKeys keys;
    // Just after initialize sets the reference, less than 50 ms should have passed.
    keys.initialize();
    EXPECT_LT(keys.timeSinceReference(), 50);
}
