/*
 * Pins down the event queue's limits and its link to the data-ready signal, and the manual reset
 * event's waiting. The queue holds 256 events, drops the oldest to make room, and keeps the signal
 * set for as long as something waits, so a consumer can sleep on the signal and pop until it gets
 * kind 0.
 */
#include "link/core/TabletEventQueue.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TabletEvent PenAt(int x)
{
    TabletEvent e;
    e.kind = Pen;
    e.x = x;
    return e;
}

struct QueueFixture : ::testing::Test {
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue { lock, signal };
};

TEST_F(QueueFixture, OverflowDropsOldestAndCountsThem)
{
    for (int i = 1; i <= 300; ++i)
        queue.Push(PenAt(i));
    // Of 300 events 256 fit, so 300 - 256 = 44 are dropped, and the oldest one left is number 45.
    EXPECT_EQ(queue.Size(), 256u);
    EXPECT_EQ(queue.DroppedCount(), 44u);
    EXPECT_EQ(queue.Pop().x, 45);
    for (int i = 46; i <= 300; ++i)
        ASSERT_EQ(queue.Pop().x, i);
    EXPECT_EQ(queue.Pop().kind, 0);
}

TEST_F(QueueFixture, SignalFollowsContents)
{
    EXPECT_FALSE(signal.IsSet());
    queue.Push(PenAt(1));
    queue.Push(PenAt(2));
    EXPECT_TRUE(signal.IsSet());
    queue.Pop();
    EXPECT_TRUE(signal.IsSet()) << "an event still waits";
    queue.Pop();
    EXPECT_FALSE(signal.IsSet()) << "the pop that empties the queue resets the signal";

    // A pop on an empty queue yields kind 0 and leaves the signal as it was.
    signal.Set();
    EXPECT_EQ(queue.Pop(), TabletEvent {});
    EXPECT_TRUE(signal.IsSet());

    queue.Push(PenAt(3));
    queue.Clear();
    // Events thrown away by Clear have a counter of their own, apart from those lost to overflow.
    EXPECT_EQ(queue.DiscardedCount(), 1u) << "a stop's discards are counted";
    EXPECT_FALSE(signal.IsSet());
    EXPECT_EQ(queue.Size(), 0u);
    queue.Push(PenAt(4));
    EXPECT_EQ(queue.Pop().x, 4) << "after a clear only new events are delivered";
}

TEST(ManualResetEventTest, WaitEndsOnSetOrAbort)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(event.Wait(std::chrono::milliseconds(0))) << "manual reset: stays set";
    event.Reset();

    // The abort flag is already nonzero, so the wait must return false long before its ten
    // seconds. Five seconds leave room for a slow machine.
    std::atomic<int> abort { 1 };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(std::chrono::seconds(10), &abort));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace tavik
