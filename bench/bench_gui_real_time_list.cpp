// Rows per second the real-time data window absorbs, with the list held at its
// 2001-row cap and scrolled to every new row, and the list's memory at the cap.
#include "tools/CRealTimeOutputDlg.h"
#include "ui/Messages.h"
#include "ui/UserDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <time.h>

namespace {

using tavik::CRealTimeOutputDlg;

std::array<std::uint8_t, 64> Report(int i)
{
    std::array<std::uint8_t, 64> r {};
    r[0] = 0x02;
    r[1] = 0xA1;
    r[2] = static_cast<std::uint8_t>(i);
    r[3] = static_cast<std::uint8_t>(i >> 8);
    return r;
}

// The GUI thread's work per report: row texts, insert, scroll and repaint,
// with the event loop running after every `batch` rows (1: a loop that keeps
// up and paints each row; larger: reports that waited in the queue).
void BM_RowsIntoList(benchmark::State& state)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    const auto batch = state.range(1);
    tavik::RawReportHookSlot slot;
    CRealTimeOutputDlg dlg(slot, std::make_shared<tavik::QtUserDialogs>());
    dlg.show();
    std::int64_t i = 0;
    for (auto _ : state) {
        const auto r = Report(static_cast<int>(i));
        dlg.OnRawReport(r.data(), length);
        if (++i % batch == 0)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowsIntoList)
    ->ArgNames({ "bytes", "batch" })
    ->Args({ 12, 1 })
    ->Args({ 12, 16 })
    ->Args({ 12, 256 })
    ->Args({ 64, 1 })
    ->Args({ 64, 256 })
    ->MinTime(1.0);

// The whole road: a reader thread copies and posts every report through the
// hook while the GUI thread turns the posted events into rows.
void BM_RowsThroughHook(benchmark::State& state)
{
    constexpr int kReports = 20000;
    tavik::RawReportHookSlot slot;
    CRealTimeOutputDlg dlg(slot, std::make_shared<tavik::QtUserDialogs>());
    dlg.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        std::thread reader([&slot] {
            for (int i = 0; i < kReports; ++i) {
                const auto r = Report(i);
                slot.Call(r.data(), 12);
            }
        });
        reader.join();
        QCoreApplication::sendPostedEvents(&dlg, tavik::UM_RAW_REPORT);
        dlg.OnFrame();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_RowsThroughHook)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader thread's cost per report: the copy and the post while the window
// is visible, next to the bare visibility check while it is hidden.
void BM_HookOnReaderThread(benchmark::State& state)
{
    const bool visible = state.range(0) != 0;
    tavik::RawReportHookSlot slot;
    CRealTimeOutputDlg dlg(slot, std::make_shared<tavik::QtUserDialogs>());
    if (visible)
        dlg.show();
    const auto r = Report(1);
    std::int64_t n = 0;
    for (auto _ : state) {
        slot.Call(r.data(), 12);
        if (++n % 4096 == 0) {
            state.PauseTiming();
            QCoreApplication::removePostedEvents(&dlg, tavik::UM_RAW_REPORT);
            dlg.OnFrame(); // takes the batch, as the GUI thread's frame does
            state.ResumeTiming();
        }
    }
    QCoreApplication::removePostedEvents(&dlg, tavik::UM_RAW_REPORT);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookOnReaderThread)->ArgName("visible")->Arg(1)->Arg(0);

// A reader posting at the tablet's top rate of 8000 reports/s for two seconds
// while the GUI thread runs its event loop: the backlog of posted reports must
// stay small, not grow with time.
void BM_PacedAt8000PerSecond(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kReports = 16000;
    tavik::RawReportHookSlot slot;
    CRealTimeOutputDlg dlg(slot, std::make_shared<tavik::QtUserDialogs>());
    dlg.show();
    std::atomic<int> posted { 0 };
    int made = 0;
    QObject::connect(&dlg.Model(), &QAbstractItemModel::rowsInserted, [&made] { ++made; });
    for (auto _ : state) {
        posted = 0;
        made = 0;
        int maxBacklog = 0;
        std::thread reader([&] {
            const auto start = Clock::now();
            for (int i = 0; i < kReports; ++i) {
                if (i % 8 == 0)
                    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 125));
                const auto r = Report(i);
                slot.Call(r.data(), 12);
                posted.fetch_add(1);
            }
        });
        while (made < kReports) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            maxBacklog = std::max(maxBacklog, posted.load() - made);
        }
        reader.join();
        state.counters["max_backlog"] = maxBacklog;
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_PacedAt8000PerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The GUI thread's share of a core while a reader thread posts through the real
// hook into the shown window at a steady rate (reports/s) for a few seconds,
// the GUI thread running its event loop as the program does. Also checks that
// every report became a row, in order (the 2001-row rule clears on the way), and
// gives the reader's own CPU time per report.
void BM_GuiCpuAtRate(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int rate = static_cast<int>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    const int reports = rate * seconds;
    tavik::RawReportHookSlot slot;
    CRealTimeOutputDlg dlg(slot, std::make_shared<tavik::QtUserDialogs>());
    dlg.show();
    QCoreApplication::processEvents();
    // Rows in arrival order: each report carries its index in bytes 2 and 3.
    int made = 0;
    int outOfOrder = 0;
    QObject::connect(&dlg.Model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            const std::string& data = dlg.Model().Row(row).data;
            const int index
                = std::stoi(data.substr(7, 2), nullptr, 16) | std::stoi(data.substr(10, 2), nullptr, 16) << 8;
            if (index != (made & 0xFFFF))
                ++outOfOrder;
            ++made;
        }
    });
    for (auto _ : state) {
        made = 0;
        outOfOrder = 0;
        std::atomic<double> readerCpu { 0 };
        std::atomic<bool> done { false };
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = Clock::now();
        std::thread reader([&] {
            double cpu = 0;
            // Reports in bursts of 8 (the reader's pace at 8,000/s is one read per 125 us).
            const int burst = rate >= 1000 ? 8 : 1;
            for (int i = 0; i < reports; i += burst) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(std::int64_t(i) * 1000000 / rate));
                // Timed by the steady clock (vDSO): a thread-CPU clock is a system
                // call that would cost more than the hook it measures.
                const auto before = Clock::now();
                for (int k = i; k < i + burst && k < reports; ++k) {
                    const auto r = Report(k);
                    slot.Call(r.data(), 12);
                }
                cpu += std::chrono::duration<double>(Clock::now() - before).count();
            }
            readerCpu = cpu;
            done = true;
        });
        // The program's own event loop; a slow check ends it once every row is made.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if ((done && made >= reports) || Clock::now() - start > std::chrono::seconds(seconds + 5))
                loop.quit();
        });
        check.start(100);
        loop.exec();
        reader.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["gui_cpu_pct"] = 100.0 * (ThreadCpuSeconds() - cpuBefore) / wall;
        state.counters["reader_us_per_report"] = 1e6 * readerCpu.load() / reports;
        state.counters["lost"] = reports - made;
        state.counters["out_of_order"] = outOfOrder;
    }
}
BENCHMARK(BM_GuiCpuAtRate)
    ->ArgNames({ "per_s", "s" })
    ->Args({ 300, 10 })
    ->Args({ 8000, 10 })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Heap held by the list at its cap of 2001 rows.
void BM_ListMemoryAt2001Rows(benchmark::State& state)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        tavik::RawReportHookSlot slot;
        CRealTimeOutputDlg dlg(slot, std::make_shared<tavik::QtUserDialogs>());
        dlg.show();
        QCoreApplication::processEvents();
        const auto before = mallinfo2().uordblks;
        for (int i = 0; i < 2001; ++i) {
            const auto r = Report(i);
            dlg.OnRawReport(r.data(), length);
        }
        QCoreApplication::processEvents();
        state.counters["list_bytes"] = static_cast<double>(mallinfo2().uordblks - before);
    }
}
BENCHMARK(BM_ListMemoryAt2001Rows)->Arg(12)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
