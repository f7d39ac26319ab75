// The reader thread on a busy machine: the simulated tablet streams at its
// report rate through the real session (reader loop, decoder, arrival
// observers) while two threads keep both cores busy. Counts how often the
// reader was away long enough to find reports waiting, and how long the
// longest absence was, without and with real-time scheduling requested.
#include "link/platform/sim/SimHidPlatform.h"
#include "link/session/TabletSession.h"

#ifdef TAVIK_BENCH_READER_PRIORITY
#include "link/platform/linux/ReaderPriority.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace tavik;

constexpr int kReportsPerSecond = 1000;
constexpr auto kRun = std::chrono::seconds(2);

// Busy loops on every core the machine has, until destroyed.
class CpuHogs {
public:
    explicit CpuHogs(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                std::uint64_t n = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++n);
            });
    }
    ~CpuHogs()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_ { false };
    std::vector<std::thread> threads_;
};

void BM_ReaderStallsUnderLoad(benchmark::State& state)
{
    const bool realtime = state.range(0) != 0;
    const std::int64_t intervalUs = 1'000'000 / kReportsPerSecond;
    std::uint64_t reports = 0, late = 0, stalls = 0, dropped = 0;
    std::int64_t longestUs = 0;
    std::string scheduling = "not requested";

    for (auto _ : state) {
        SimTabletConfig config;
        config.reportsPerSecond = kReportsPerSecond;
        auto platform = std::make_shared<SimHidPlatform>(config);
#ifdef TAVIK_BENCH_READER_PRIORITY
        if (realtime)
            platform->SetReaderThreadSetup([] { return RaiseReaderPriority(); });
#endif
        auto link = TabletLink::Create(platform);
        // Filled on the reader thread, read after the session stopped.
        std::vector<ReportArrival> arrivals(static_cast<std::size_t>(kReportsPerSecond) * 4);
        std::atomic<std::size_t> count { 0 };
        link->ReportObservers().Add([&](const ReportArrival& a) {
            const std::size_t i = count.load(std::memory_order_relaxed);
            if (i < arrivals.size()) {
                arrivals[i] = a;
                count.store(i + 1, std::memory_order_release);
            }
        });
        TabletSession session(link);
        session.SetNoticeSink({});
        {
            CpuHogs hogs(2);
            session.Start();
            std::this_thread::sleep_for(kRun);
            session.Stop();
        }
        if (realtime && !link->ReaderScheduling().empty())
            scheduling = link->ReaderScheduling();

        const std::size_t n = std::min(count.load(std::memory_order_acquire), arrivals.size());
        reports += n;
        for (std::size_t i = 0; i < n; ++i) {
            if (!arrivals[i].late)
                continue;
            ++late;
            // The first late report after an absence: how long the reader was away.
            const std::int64_t away = i > 0 ? arrivals[i].stampUs - arrivals[i - 1].stampUs : 0;
            if (away > 3 * intervalUs) {
                ++stalls;
                longestUs = std::max(longestUs, away);
            }
        }
        dropped += platform->Tablet().DroppedWhileFull();
    }
    state.SetLabel(realtime ? "real-time requested: " + scheduling : "real-time not requested");
    state.counters["reports"] = static_cast<double>(reports);
    state.counters["late_reports"] = static_cast<double>(late);
    state.counters["host_stalls"] = static_cast<double>(stalls);
    state.counters["longest_stall_ms"] = static_cast<double>(longestUs) / 1000.0;
    state.counters["dropped_while_full"] = static_cast<double>(dropped);
}
BENCHMARK(BM_ReaderStallsUnderLoad)->ArgName("realtime")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
