// Decoder and queue throughput: how many reports per second one core sustains.
#include "link/hid/ReportDescriptor.h"
#include "link/pen/DescriptorDecoder.h"
#include "link/vendor/ReportDecoder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace tavik;

struct Link {
    // Members are constructed in this order: the queue is given the lock and signal, the decoder
    // the queue and hook, so each must stay below what it is given.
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
        // Rewritten on each pass, so every decode starts from the same byte 1 even if the previous
        // one changed the buffer.
        report[1] = 0xA1;
        // x is stored low byte first: 300 becomes 0x2C, 0x01. After 65535 it wraps to 0, so the
        // value differs from one report to the next.
        report[2] = static_cast<std::uint8_t>(x);
        report[3] = static_cast<std::uint8_t>(x >> 8);
        ++x;
        link.decoder.Decode(report);
        // True once every 128 reports. The inner loop relies on Pop returning kind 0 when nothing
        // is left.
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
        // Masking with 3 cycles through the four reports in order, 0, 1, 2, 3, 0, and works
        // because their number is a power of two. Decoding a copy leaves the table unchanged.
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
        // Each push is followed by its pop on the same thread, so this measures the queue without
        // contention and at a depth of one at most. DoNotOptimize keeps the compiler from
        // discarding the result.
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
    // Filled outside the timed loop, and nothing pops afterwards, so each timed push meets a queue
    // that has already taken kCapacity events.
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
            // The timeout brings the loop back to check done even when no more pushes come. One
            // event is popped for each successful wait.
            if (signal.Wait(std::chrono::milliseconds(10)))
                benchmark::DoNotOptimize(queue.Pop());
        }
    });
    TabletEvent e;
    e.kind = Pen;
    for (auto _ : state)
        queue.Push(e);
    // Must precede the join, since the consumer leaves its loop only on this flag. The join in
    // turn keeps the queue and signal alive until the thread has finished with them.
    done = true;
    consumer.join();
    // Counts pushes, not pops: events still queued when done is set are left there.
    state.SetItemsProcessed(state.iterations());
}
// Rates are taken from wall-clock time, since part of the work happens on the consumer's thread.
BENCHMARK(BM_QueueAcrossThreads)->UseRealTime();

// A shipping pen tablet's descriptor (434 bytes: pen, pad and vendor reports).
const char* const kPenTabletDescriptor
    = "05 0D 09 02 A1 01 85 06 09 20 A1 00 09 42 09 44 09 45 09 3C 09 5A 09 32 15 00 25 01 75 01 95 06 "
      "81 02 95 02 81 03 05 01 09 30 27 C2 78 00 00 47 C2 78 00 00 65 11 55 0D 75 10 95 01 81 02 09 31 "
      "27 ED 43 00 00 47 ED 43 00 00 81 02 45 00 65 00 55 00 05 0D 09 30 26 FF 07 75 10 81 02 06 00 FF "
      "09 5B 16 00 80 26 FF 7F 75 10 81 02 05 0D 09 5B 17 00 00 00 80 27 FF FF FF 7F 75 20 81 02 06 00 "
      "FF 09 00 75 08 26 FF 00 15 00 81 02 05 0D 09 3B 81 02 C0 85 13 06 00 FF 09 C5 96 00 01 B1 02 C0 "
      "06 11 FF 09 02 A1 01 85 0B 09 20 A1 00 09 42 09 44 09 45 09 3C 09 5A 09 32 15 00 25 01 75 01 95 "
      "06 81 02 95 02 81 03 05 01 09 30 27 C2 78 00 00 47 C2 78 00 00 65 11 55 0D 75 10 95 01 81 02 09 "
      "31 27 ED 43 00 00 47 ED 43 00 00 81 02 45 00 65 00 55 00 05 0D 09 30 26 FF 07 75 10 81 02 06 00 "
      "FF 09 5B 16 00 80 26 FF 7F 75 10 81 02 05 0D 09 5B 17 00 00 00 80 27 FF FF FF 7F 75 20 81 02 06 "
      "00 FF 09 00 75 08 26 FF 00 15 00 81 02 05 0D 09 3B 81 02 C0 85 05 09 00 95 17 81 02 85 0F 09 00 "
      "95 27 81 02 85 0F 09 00 95 07 B1 02 85 11 09 00 95 09 B1 02 85 05 09 00 95 08 B1 02 85 10 09 00 "
      "96 3F 00 B1 02 85 0B 09 00 96 3F 00 B1 02 85 12 09 00 75 08 15 00 26 FF 00 96 05 01 B1 02 C0 05 "
      "01 09 02 A1 01 85 01 09 01 A1 00 05 09 19 01 29 02 15 00 25 01 95 02 75 01 81 02 95 01 75 06 81 "
      "03 05 01 09 30 09 31 26 FF 7F 75 10 95 02 81 02 C0 C0 ";

std::vector<std::uint8_t> HexBytes(const char* text)
{
    std::vector<std::uint8_t> bytes;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        // strtoul skips leading blanks and leaves end after the digits, so "05 0D " yields 0x05,
        // then 0x0D. At the trailing blank it converts nothing, end stays at p, and the loop stops
        // instead of spinning.
        const unsigned long v = std::strtoul(p, &end, 16);
        if (end == p)
            break;
        bytes.push_back(static_cast<std::uint8_t>(v));
        p = end;
    }
    return bytes;
}

void BM_ParsePenTabletDescriptor(benchmark::State& state)
{
    // The text is converted once, outside the timed loop, so only parsing and mapping are
    // measured.
    const auto bytes = HexBytes(kPenTabletDescriptor);
    for (auto _ : state) {
        // A new descriptor on each pass, so no parse starts with the fields of the one before.
        ReportDescriptor d;
        benchmark::DoNotOptimize(ParseHidReportDescriptor(bytes, d));
        benchmark::DoNotOptimize(MapDigitizer(d).fields.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePenTabletDescriptor);

// Pen reports of that tablet (report 6) through the descriptor decoder: a stroke
// of moving contact reports.
void BM_DescriptorDecodePenReports(benchmark::State& state)
{
    ReportDescriptor d;
    // Parsing and mapping are done once here as setup; the timed loop contains only the decoder's
    // work.
    ParseHidReportDescriptor(HexBytes(kPenTabletDescriptor), d);
    DescriptorDecoder decoder(MapDigitizer(d), d.numbered);
    // The eight bytes not listed are zero; only bytes 2 and 3 change during the run.
    std::array<std::uint8_t, 16> report { 0x06, 0x21, 0x10, 0x27, 0x20, 0x4E, 0x2C, 0x01 };
    DecodedReport out;
    std::uint16_t x = 0;
    for (auto _ : state) {
        report[2] = static_cast<std::uint8_t>(x);
        report[3] = static_cast<std::uint8_t>(x >> 8);
        ++x;
        decoder.Decode(report, out);
        benchmark::DoNotOptimize(out.count);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DescriptorDecodePenReports);

} // namespace

// Supplies main, which runs the benchmarks registered above and accepts the library's own
// command-line flags.
BENCHMARK_MAIN();
