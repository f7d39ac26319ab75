// The running link against the simulated tablet: latency from the platform read
// to the listener call, idle wake-ups with a silent tablet, and stop time.
#include "link/platform/sim/SimHidPlatform.h"
#include "link/session/TabletSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tavik;
using Clock = std::chrono::steady_clock;

// Arrival times, written by the listener on the dispatcher thread.
std::vector<Clock::time_point> g_arrivals;
std::atomic<std::size_t> g_arrived { 0 };

std::int32_t StampArrival(TabletEvent)
{
    const auto now = Clock::now();
    const std::size_t i = g_arrived.fetch_add(1, std::memory_order_relaxed);
    if (i < g_arrivals.size())
        g_arrivals[i] = now;
    return 0;
}

// Contact reports only, so every report becomes exactly one event.
std::vector<SimReport> OneEventPerReport(std::size_t length)
{
    std::vector<SimReport> script;
    for (int i = 0; i < 1000; ++i)
        script.push_back(SimPenReport(0xA1, 100 + i * 40, 200 + i * 20, 1000 + i, length));
    return script;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

// Latency from the platform read to the listener, over long enough a run for a
// stable 99th percentile. Lost counts every report that never reached the
// listener: sent but not delivered, and the reports the simulated tablet lost
// because the reader lagged so far that its pending reports were full (a real
// tablet's reports are lost there too).
void BM_ReportToListenerLatency(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const auto duration = std::chrono::seconds(state.range(1));
    const std::size_t capacity = static_cast<std::size_t>(rate) * static_cast<std::size_t>(state.range(1) + 1) + 100;

    std::vector<double> latenciesUs;
    std::uint64_t lost = 0, dropped = 0, sent = 0, droppedWhileFull = 0;
    for (auto _ : state) {
        SimTabletConfig config;
        config.reportsPerSecond = rate;
        config.echoEvery = 0;
        auto platform = std::make_shared<SimHidPlatform>(config);
        platform->Tablet().SetScript(OneEventPerReport(config.inputReportLength));
        platform->Tablet().EnableDepartureLog(capacity);
        g_arrivals.assign(capacity, {});
        g_arrived = 0;
        auto link = TabletLink::Create(platform);
        link->RegisterDataListener(&StampArrival);
        TabletSession session(link);
        session.Start();
        std::this_thread::sleep_for(duration);
        platform->Tablet().SetSilent(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the last events arrive
        session.Stop();

        const auto departures = platform->Tablet().Departures();
        const std::size_t arrived = std::min(g_arrived.load(), capacity);
        const std::size_t n = std::min(departures.size(), arrived);
        for (std::size_t i = 0; i < n; ++i)
            latenciesUs.push_back(std::chrono::duration<double, std::micro>(g_arrivals[i] - departures[i]).count());
        sent += departures.size();
        droppedWhileFull += platform->Tablet().DroppedWhileFull();
        lost += departures.size() - n + platform->Tablet().DroppedWhileFull();
        dropped += link->Queue().DroppedCount();
    }
    state.counters["reports"] = static_cast<double>(sent);
    state.counters["samples"] = static_cast<double>(latenciesUs.size());
    state.counters["dropped_while_full"] = static_cast<double>(droppedWhileFull);
    state.counters["p50_us"] = Percentile(latenciesUs, 0.50);
    state.counters["p99_us"] = Percentile(latenciesUs, 0.99);
    state.counters["max_us"] = Percentile(latenciesUs, 1.0);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["queue_dropped"] = static_cast<double>(dropped);
}
BENCHMARK(BM_ReportToListenerLatency)
    ->ArgNames({ "per_s", "s" })
    ->Args({ 300, 30 })
    ->Args({ 8000, 30 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Context switches of every thread of this process but the calling one: each
// is one time a thread blocked and was woken again.
std::uint64_t OtherThreadsContextSwitches()
{
    const long self = syscall(SYS_gettid);
    std::uint64_t total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::stol(entry->d_name) == self)
            continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return total;
}

void BM_IdleWakeupsPerSecond(benchmark::State& state)
{
    const auto window = std::chrono::seconds(10);
    double perSecond = 0;
    for (auto _ : state) {
        auto platform = std::make_shared<SimHidPlatform>();
        platform->Tablet().SetSilent(true);
        auto link = TabletLink::Create(platform);
        link->RegisterDataListener(&StampArrival);
        TabletSession session(link);
        session.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // threads settled
        const std::uint64_t before = OtherThreadsContextSwitches();
        std::this_thread::sleep_for(window);
        const std::uint64_t after = OtherThreadsContextSwitches();
        session.Stop();
        perSecond = static_cast<double>(after - before) / std::chrono::duration<double>(window).count();
    }
    state.counters["wakeups_per_s"] = perSecond;
}
BENCHMARK(BM_IdleWakeupsPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

// Stop of a running session: reader, dispatcher, queue, device. Streaming at
// 8000/s or silent, the stop does not wait out a read bound.
void BM_StopTime(benchmark::State& state)
{
    const bool streaming = state.range(0) != 0;
    auto platform = std::make_shared<SimHidPlatform>();
    platform->Tablet().SetReportsPerSecond(8000);
    platform->Tablet().SetSilent(!streaming);
    auto link = TabletLink::Create(platform);
    link->RegisterDataListener(&StampArrival);
    TabletSession session(link);
    std::vector<double> stopsUs;
    for (auto _ : state) {
        session.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto t0 = Clock::now();
        session.Stop();
        const auto spent = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(spent);
        stopsUs.push_back(spent * 1e6);
    }
    state.counters["p50_us"] = Percentile(stopsUs, 0.5);
    state.counters["max_us"] = Percentile(stopsUs, 1.0);
}
BENCHMARK(BM_StopTime)->Arg(0)->Arg(1)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
