// Decoder and queue throughput: how many reports per second one core sustains.
#include "ReportDecoder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <thread>

namespace {

using namespace tavik;

struct Link {
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue { lock, signal };
    RawReportHookSlot hook;
    ReportDecoder decoder { queue, hook };
};

// A stroke of contact reports; the queue is drained now and then as a
// dispatcher would, so pushes never stop at the overflow path alone.
void BM_DecodePenReportsIntoQueue(benchmark::State& state)
{
    Link link;
    std::array<std::uint8_t, 12> report { 0x02, 0xA1, 0x10, 0x27, 0x20, 0x4E, 0x2C, 0x01, 0, 0, 0, 0 };
    std::uint16_t x = 0;
    for (auto _ : state) {
        report[1] = 0xA1;
        report[2] = static_cast<std::uint8_t>(x);
        report[3] = static_cast<std::uint8_t>(x >> 8);
        ++x;
        link.decoder.Decode(report);
        if ((x & 0x7F) == 0)
            while (link.queue.Pop().kind != 0) { }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePenReportsIntoQueue);

void BM_DecodeKeyAndWheelReports(benchmark::State& state)
{
    Link link;
    const std::array<std::array<std::uint8_t, 12>, 4> reports { {
        { 0x02, 0xF0, 0x01, 0, 0, 0, 0, 0x00, 0, 0, 0, 0 },
        { 0x02, 0xF0, 0x00, 0, 0, 0, 0, 0x40, 0, 0, 0, 0 },
        { 0x02, 0xF0, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0 },
        { 0x02, 0xF0, 0x00, 0, 0, 0, 0, 0x00, 0, 0, 0, 0 },
    } };
    std::size_t i = 0;
    for (auto _ : state) {
        auto r = reports[i++ & 3];
        link.decoder.Decode(r);
        if ((i & 0x7F) == 0)
            while (link.queue.Pop().kind != 0) { }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeKeyAndWheelReports);

void BM_QueuePushPop(benchmark::State& state)
{
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    TabletEvent e;
    e.kind = Pen;
    for (auto _ : state) {
        queue.Push(e);
        benchmark::DoNotOptimize(queue.Pop());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuePushPop);

void BM_QueuePushWhenFull(benchmark::State& state)
{
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    TabletEvent e;
    e.kind = Pen;
    for (std::size_t i = 0; i < TabletEventQueue::kCapacity; ++i)
        queue.Push(e);
    for (auto _ : state)
        queue.Push(e);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuePushWhenFull);

// Producer and consumer on two threads, as reader and dispatcher run.
void BM_QueueAcrossThreads(benchmark::State& state)
{
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    std::atomic<bool> done { false };
    std::thread consumer([&] {
        while (!done.load()) {
            if (signal.Wait(std::chrono::milliseconds(10)))
                benchmark::DoNotOptimize(queue.Pop());
        }
    });
    TabletEvent e;
    e.kind = Pen;
    for (auto _ : state)
        queue.Push(e);
    done = true;
    consumer.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueAcrossThreads)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
