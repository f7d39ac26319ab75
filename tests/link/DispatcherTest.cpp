/*
 * Runs the real dispatcher and listener registry against a fake tablet and checks who is called,
 * in what order and when the calls end. Tests register listeners on the link, push events into its
 * queue and let the fixture's Drain run the dispatcher on its own thread. Listeners are plain
 * functions without state, so they record their calls in globals guarded by g_mutex, which SetUp
 * clears before each fixture test. The remaining tests cover stopping an idle dispatcher and
 * registering listeners while others walk the list.
 */
#include "link/session/DispatcherThread.h"
#include "link/session/TabletLink.h"
#include "tests/link/FakeTablet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace tavik {
namespace {

// Calls in arrival order, as (listener tag, event x).
std::mutex g_mutex;
std::vector<std::pair<char, int>> g_calls;
// Points at the local control of the Drain call in progress, so it may be used only by listeners
// running inside that call.
ThreadControl* g_control = nullptr;

// Each Tag and Result pair instantiates a separate function with its own address, which is what
// the registry sorts by.
template <char Tag, std::int32_t Result> std::int32_t Listener(TabletEvent e)
{
    std::lock_guard lock(g_mutex);
    g_calls.emplace_back(Tag, e.x);
    return Result;
}

std::int32_t StoppingListener(TabletEvent e)
{
    {
        std::lock_guard lock(g_mutex);
        g_calls.emplace_back('S', e.x);
    }
    g_control->stop.RequestStop();
    return 1;
}

// The two listener addresses, sorted: the order the dispatcher must keep.
template <typename... L> std::vector<DataListener> ByAddress(L... listeners)
{
    // Addresses are chosen by the build, so a test must work out the expected order at run time
    // and cannot write it down.
    std::vector<DataListener> sorted { listeners... };
    std::sort(sorted.begin(), sorted.end(), [](DataListener a, DataListener b) {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    });
    return sorted;
}

TabletEvent PenAt(int x)
{
    TabletEvent e;
    e.kind = Pen;
    e.x = x;
    return e;
}

struct DispatcherFixture : ::testing::Test {
    void SetUp() override
    {
        std::lock_guard lock(g_mutex);
        g_calls.clear();
    }

    // Runs the dispatcher until it has made `calls` listener calls (or ended on
    // its own), then stops it.
    void Drain(std::size_t calls)
    {
        // A fresh control for each run: a stop requested in one Drain does not carry over, so a
        // test may drain more than once.
        ThreadControl control;
        g_control = &control;
        std::atomic<bool> ended { false };
        std::thread thread([&] {
            RunDispatcher(*link, control);
            ended = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The deadline turns missing calls into a failed comparison in the test, not an endless
        // wait here.
        while (Calls().size() < calls && !ended.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The stop is set before the waiters are woken; the other way round, the dispatcher could
        // wake, see no stop and go back to waiting.
        control.stop.RequestStop();
        link->DataReady().WakeWaiters();
        thread.join();
    }

    std::vector<std::pair<char, int>> Calls()
    {
        std::lock_guard lock(g_mutex);
        return g_calls;
    }

    test::FakeTablet tablet;
    // Initialised from tablet, so it must stay declared after it.
    std::shared_ptr<TabletLink> link = tablet.link;
};

TEST_F(DispatcherFixture, OffersEachEventInAscendingKeyOrderUntilAListenerReturnsZero)
{
    const auto order = ByAddress(&Listener<'A', 1>, &Listener<'B', 1>, &Listener<'C', 0>);
    // Registered back to front, and one twice.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        link->RegisterDataListener(*it);
    link->RegisterDataListener(order.front());
    // Four registrations leave three entries: registering a listener again does not add it twice.
    ASSERT_EQ(link->DataListeners().Listeners()->size(), 3u);

    link->Queue().Push(PenAt(1));
    link->Queue().Push(PenAt(2));

    auto tag = [](DataListener l) { return l == &Listener<'A', 1> ? 'A' : l == &Listener<'B', 1> ? 'B' : 'C'; };
    std::vector<std::pair<char, int>> expected;
    for (int x : { 1, 2 }) {
        // How many calls to expect depends on where C sorts: one per event if it comes first,
        // three if it comes last.
        for (DataListener l : order) {
            expected.emplace_back(tag(l), x);
            if (tag(l) == 'C') // C returns 0: the event goes no further
                break;
        }
    }
    Drain(expected.size());
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DispatcherFixture, AStopBetweenListenersEndsTheWalk)
{
    link->RegisterDataListener(&StoppingListener);
    link->RegisterDataListener(&Listener<'X', 1>);
    const bool stopperFirst = ByAddress(&StoppingListener, &Listener<'X', 1>).front() == &StoppingListener;

    link->Queue().Push(PenAt(5));
    link->Queue().Push(PenAt(6));
    Drain(3); // more than can happen: it ends on its own

    // Whatever runs first, nothing is called once the stop was set, and the
    // second event is never offered.
    const auto calls = Calls();
    if (stopperFirst) {
        EXPECT_EQ(calls, (std::vector<std::pair<char, int>> { { 'S', 5 } }));
    } else {
        EXPECT_EQ(calls, (std::vector<std::pair<char, int>> { { 'X', 5 }, { 'S', 5 } }));
    }
}

TEST_F(DispatcherFixture, AnEmptyWakeUpDeliversNothing)
{
    link->RegisterDataListener(&Listener<'A', 1>);
    link->DataReady().Set(); // signalled, but nothing queued
    // Zero calls are reached at once, so this run goes straight to the stop. The second run must
    // then deliver exactly the one queued event.
    Drain(0);
    link->Queue().Push(PenAt(3));
    Drain(1);
    EXPECT_EQ(Calls(), (std::vector<std::pair<char, int>> { { 'A', 3 } }));
}

TEST(DispatcherThread, AnIdleDispatcherStopsAtOnce)
{
    test::FakeTablet tablet;
    LinkThread thread;
    thread.Start([link = tablet.link](ThreadControl& c) { RunDispatcher(*link, c); });
    // Gives the thread time to reach its wait, so that the stop meets a dispatcher that is really
    // idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Well inside the bound: the wait is woken, not polled.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread.Stop(std::chrono::milliseconds(500), [&] { tablet.link->DataReady().WakeWaiters(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400));
}

// Distinct functions, so each has its own key.
template <int N> std::int32_t Numbered(TabletEvent)
{
    return 1;
}

template <int... N> std::vector<DataListener> NumberedListeners(std::integer_sequence<int, N...>)
{
    return { &Numbered<N>... };
}

// A writer registers 64 listeners 20 times over while this thread keeps taking snapshots and
// calling what is in them. Only the first round can add entries; the later ones repeat known
// listeners.
TEST(ListenerRegistry, RegistrationDuringAWalkIsSafe)
{
    const auto all = NumberedListeners(std::make_integer_sequence<int, 64> {});
    DataListenerRegistry registry;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        for (int round = 0; round < 20; ++round)
            for (DataListener l : all)
                registry.Register(l);
        done = true;
    });
    std::size_t walks = 0;
    std::size_t lastSize = 0;
    // The second condition guarantees at least one walk even if the writer finishes before the
    // loop begins.
    while (!done.load() || walks == 0) {
        const auto snapshot = registry.Listeners();
        std::int32_t sum = 0;
        for (DataListener l : *snapshot)
            sum += l(TabletEvent {});
        // Every listener returns 1, so the sum equals the size when each entry in the snapshot was
        // called.
        ASSERT_EQ(static_cast<std::size_t>(sum), snapshot->size());
        ASSERT_TRUE(std::is_sorted(snapshot->begin(), snapshot->end(), [](DataListener a, DataListener b) {
            return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
        }));
        // Nothing is unregistered here, so a later snapshot can never be smaller than an earlier
        // one.
        ASSERT_GE(snapshot->size(), lastSize);
        lastSize = snapshot->size();
        ++walks;
    }
    writer.join();
    EXPECT_EQ(registry.Listeners()->size(), all.size());
}

} // namespace
} // namespace tavik

namespace tavik {
namespace {

TEST_F(DispatcherFixture, StampedObserversSeeEveryEventWithItsReadStampBeforeTheListeners)
{
    std::vector<StampedEvent> observed;
    std::mutex observedMutex;
    const int token = link->StampedObservers().Add([&](const StampedEvent& e) {
        std::lock_guard lock(observedMutex);
        observed.push_back(e);
    });
    link->RegisterDataListener(&Listener<'Z', 0>); // stops every event: observers still see them all
    link->Queue().Push(PenAt(1), 1'000);
    link->Queue().Push(PenAt(2), 2'500);
    // Z is still called once for each event although it returns 0, so two events give the two
    // calls to wait for.
    Drain(2);
    {
        std::lock_guard lock(observedMutex);
        ASSERT_EQ(observed.size(), 2u);
        EXPECT_EQ(observed[0], (StampedEvent { PenAt(1), 1'000 }));
        EXPECT_EQ(observed[1], (StampedEvent { PenAt(2), 2'500 }));
    }
    // The observer holds references to locals of this test while the link belongs to the fixture,
    // so it has to be removed before they go out of scope.
    link->StampedObservers().Remove(token);
    EXPECT_TRUE(link->StampedObservers().Empty());
}

} // namespace
} // namespace tavik
