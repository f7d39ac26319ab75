// Plugs and unplugs the simulated tablet a thousand times while it streams,
// the way a factory line does, and checks that nothing crashes, hangs, leaks,
// or loses or invents a report.

#include "link/platform/sim/SimHidPlatform.h"
#include "link/session/TabletSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik {
namespace {

using namespace std::chrono_literals;

int CountEntries(const char* dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

// What the soak's listeners see. Listeners are plain functions, so they reach
// it through one pointer that the test sets for its own duration.
struct SoakState {
    std::shared_ptr<TabletLink> link;
    std::unique_ptr<TabletSession> session;

    std::mutex mutex;
    std::condition_variable changed;
    int connectionChanges = 0;
    std::uint32_t generation = 0; // one per session start
    std::map<std::uint32_t, std::vector<std::int32_t>> delivered; // x values per session
    std::uint64_t deliveredCount = 0;
    bool holdListener = false; // makes the data listener block, so the queue fills

    void WaitForChanges(int count)
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return connectionChanges >= count; }))
            << "a connection change was not handled";
    }
};

SoakState* g_soak = nullptr;

std::int32_t OnSoakEvent(TabletEvent e)
{
    std::unique_lock lock(g_soak->mutex);
    g_soak->changed.wait(lock, [] { return !g_soak->holdListener; });
    g_soak->delivered[g_soak->generation].push_back(e.x);
    ++g_soak->deliveredCount;
    return 0;
}

// Mirrors the main window: a removal stops the session, an arrival restarts it.
std::int32_t OnSoakConnection(ConnectionRecord record)
{
    g_soak->session->Stop();
    if (record.change == 1) {
        {
            std::lock_guard lock(g_soak->mutex);
            ++g_soak->generation;
        }
        g_soak->session->Start();
    }
    {
        std::lock_guard lock(g_soak->mutex);
        ++g_soak->connectionChanges;
    }
    g_soak->changed.notify_all();
    return 0;
}

// One hover report per step, x counting up, so order and gaps are visible.
std::vector<SimReport> CountingScript()
{
    std::vector<SimReport> script;
    for (int i = 0; i < 60000; ++i)
        script.push_back(SimPenReport(0xA0, i, 100, 0, 12));
    return script;
}

TEST(SoakTest, ThousandPlugCyclesWhileStreaming)
{
    const int cycles = std::getenv("TAVIK_SOAK_CYCLES") ? std::atoi(std::getenv("TAVIK_SOAK_CYCLES")) : 1000;
    // A first thread lets runtimes that start helper threads lazily (the
    // sanitizers do) settle before the baseline is taken.
    std::thread([] {}).join();
    const int fdsBefore = CountEntries("/proc/self/fd");
    const int threadsBefore = CountEntries("/proc/self/task");

    SimTabletConfig config;
    config.reportsPerSecond = 1000;
    config.echoEvery = 0;
    auto platform = std::make_shared<SimHidPlatform>(config, false);
    platform->Tablet().SetScript(CountingScript());

    SoakState state;
    g_soak = &state;
    state.link = TabletLink::Create(platform);
    state.session = std::make_unique<TabletSession>(state.link);
    state.link->RegisterDataListener(&OnSoakEvent);
    ASSERT_EQ(state.session->Start(), 0);
    HotPlugWatcher watcher(state.link);
    ASSERT_TRUE(watcher.Start());
    state.link->RegisterConnectionListener(&OnSoakConnection);

    int expectedChanges = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        switch (cycle % 4) {
        case 0: // unplug in the middle of a report burst
            std::this_thread::sleep_for(std::chrono::milliseconds(2 + cycle % 7));
            platform->UnplugTablet();
            break;
        case 1: // unplug while a read is pending on a silent tablet
            platform->Tablet().SetSilent(true);
            std::this_thread::sleep_for(3ms);
            platform->UnplugTablet();
            platform->Tablet().SetSilent(false);
            break;
        case 2: { // unplug with the queue full: the listener is held until the queue overflowed
            {
                std::lock_guard lock(state.mutex);
                state.holdListener = true;
            }
            platform->Tablet().SetReportsPerSecond(8000); // fill the queue quickly
            const auto dropped = state.link->Queue().DroppedCount();
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (state.link->Queue().DroppedCount() == dropped && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            platform->UnplugTablet();
            std::this_thread::sleep_for(2ms);
            {
                std::lock_guard lock(state.mutex);
                state.holdListener = false;
            }
            platform->Tablet().SetReportsPerSecond(1000);
            state.changed.notify_all();
            break;
        }
        case 3: { // replug while the removal's Stop is still running
            std::this_thread::sleep_for(3ms);
            platform->UnplugTablet();
            platform->PlugTablet();
            expectedChanges += 2;
            state.WaitForChanges(expectedChanges);
            continue;
        }
        }
        ++expectedChanges;
        state.WaitForChanges(expectedChanges);
        platform->PlugTablet();
        ++expectedChanges;
        state.WaitForChanges(expectedChanges);
    }

    std::this_thread::sleep_for(20ms);
    watcher.Shutdown();
    state.session->Stop();

    // Every report read while a session ran was delivered, dropped by the
    // queue's overflow rule, or discarded by a stop; none was invented.
    auto& queue = state.link->Queue();
    {
        std::lock_guard lock(state.mutex);
        EXPECT_EQ(
            platform->Tablet().ReportsSent(), state.deliveredCount + queue.DroppedCount() + queue.DiscardedCount());
        EXPECT_GT(queue.DroppedCount(), 0u) << "the queue-full cycles did overflow";
        const auto sent = platform->Tablet().ReportsSent();
        const auto accounted = state.deliveredCount + queue.DroppedCount() + queue.DiscardedCount();
        std::printf("soak: %d cycles, %llu reports sent, %llu delivered, %llu dropped by overflow, "
                    "%llu discarded by a stop, %lld lost\n",
            cycles, static_cast<unsigned long long>(sent), static_cast<unsigned long long>(state.deliveredCount),
            static_cast<unsigned long long>(queue.DroppedCount()),
            static_cast<unsigned long long>(queue.DiscardedCount()),
            static_cast<long long>(sent) - static_cast<long long>(accounted));
        for (const auto& [generation, xs] : state.delivered)
            for (std::size_t i = 1; i < xs.size(); ++i)
                ASSERT_LT(xs[i - 1], xs[i]) << "session " << generation << ": out of order or duplicated";
    }

    state.session.reset();
    state.link.reset();
    g_soak = nullptr;
    platform.reset();
    // Threads that ended are reaped by the system shortly after they return.
    for (int i = 0; i < 100 && CountEntries("/proc/self/task") != threadsBefore; ++i)
        std::this_thread::sleep_for(10ms);
    std::printf("soak: threads %d before, %d after; file descriptors %d before, %d after\n", threadsBefore,
        CountEntries("/proc/self/task"), fdsBefore, CountEntries("/proc/self/fd"));
    EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
    EXPECT_EQ(CountEntries("/proc/self/fd"), fdsBefore);
}

} // namespace
} // namespace tavik
