// The work view under a fast tablet: the dispatcher-side cost of OnPenEvent per
// event in each drawing mode, and, with reports fed from a second thread at a
// fixed rate, the repaints per second and the GUI thread's CPU share.
#include "views/CMainWorkViewDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

using namespace tavik;

namespace {

// The strokes are scaled to these ranges and MakeView reports the same ones as the device's, so
// the two must change together.
constexpr int kMaxX = 32767;
constexpr int kMaxY = 20000;
constexpr int kMaxPressure = 8191;

// Strokes of 200 reports each across a 1920 x 1080 screen: down, moves with a
// swelling pressure, up, a hover.
std::vector<TabletEvent> MakeStrokes(int count)
{
    std::vector<TabletEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; events.size() < static_cast<std::size_t>(count); ++i) {
        const int step = i % 200;
        const int stroke = i / 200;
        TabletEvent e;
        e.kind = Pen;
        // Steps 0, 198 and 199 are down, up and hover, which leaves 197 moves in each stroke.
        e.penState = step == 0 ? PenDown : step == 198 ? PenUp : step == 199 ? Hover : PenMove;
        const double t = step / 200.0;
        e.x = static_cast<int>(kMaxX * (0.1 + 0.8 * t));
        // Twelve bands start 0.05 apart from 0.2 to 0.75, and the wave adds at most 0.05 either
        // way, so y stays between 0.15 and 0.80 of the range; stroke 12 is back on the first band.
        e.y = static_cast<int>(kMaxY * (0.2 + 0.05 * (stroke % 12) + 0.05 * std::sin(t * 12.0)));
        // The factor is just under pi, so the sine is not negative and the cast to unsigned holds.
        // Pressure starts at 0 on pen down and peaks at 8190 at step 100.
        e.pressure = static_cast<std::uint16_t>(step >= 198 ? 0 : kMaxPressure * std::sin(t * 3.14159));
        events.push_back(e);
    }
    return events;
}

std::unique_ptr<CMainWorkViewDlg> MakeView(int mode)
{
    auto view = std::make_unique<CMainWorkViewDlg>();
    view->resize(1600, 960);
    view->show();
    // The offset is half of what the 1600 x 960 view leaves free of the screen: (1920 - 1600) / 2
    // = 160 and (1080 - 960) / 2 = 60.
    view->PinScreen(QSize(1920, 1080), QPoint(160, 60));
    TabletInfo info;
    info.maxX = kMaxX;
    info.maxY = kMaxY;
    info.maxPressure = kMaxPressure;
    view->ShowDeviceInfo(info);
    view->SetDrawMode(mode);
    // Handles the events of showing and resizing here, so that they do not fall into a
    // measurement.
    QCoreApplication::processEvents();
    return view;
}

void BM_OnPenEvent(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    auto view = MakeView(mode);
    // 8000 events are 40 whole strokes, so the wrap to index 0 goes from a hover to a pen down and
    // does not cut a stroke.
    const std::vector<TabletEvent> events = MakeStrokes(8000);
    std::size_t i = 0;
    for (auto _ : state) {
        view->OnPenEvent(events[i]);
        if (++i == events.size()) {
            i = 0;
            state.PauseTiming();
            QCoreApplication::sendPostedEvents(); // the GUI side's share is measured below
            view->Clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    view->Ring().hide();
}
BENCHMARK(BM_OnPenEvent)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// Counts the calling thread alone, so both readings of a difference must be taken on the same
// thread; the feeder's work is left out.
double ThreadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the watched widget still paints.
        return false;
    }
};

// One second of reports at the given rate from a feeder thread (as the
// dispatcher), while this thread runs the GUI event loop.
void BM_LiveRate(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    auto view = MakeView(mode);
    PaintCounter counter;
    PaintCounter barCounter;
    view->installEventFilter(&counter);
    view->PressureBar().installEventFilter(&barCounter);
    const std::vector<TabletEvent> events = MakeStrokes(rate);

    for (auto _ : state) {
        // Handles what is still pending before the counters are zeroed, so that earlier repaints
        // are not counted.
        QCoreApplication::processEvents();
        counter.paints = 0;
        barCounter.paints = 0;
        std::atomic<int> delivered { 0 };
        const double cpuStart = ThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        std::thread feeder([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int n = 0; n < rate; ++n) {
                // Each report is due at a time counted from the start, so a late wake-up does not
                // shift the later ones: at 8000 per second report 3 is due at 375 us. The LL keeps
                // the product, up to 8 billion, out of int range trouble.
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * n / rate));
                view->OnPenEvent(events[static_cast<std::size_t>(n)]);
                delivered.fetch_add(1, std::memory_order_relaxed);
            }
        });
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        // The feeder holds references to locals of this iteration, so it must end before they do.
        // The events handled next include repaints its last reports asked for.
        feeder.join();
        QCoreApplication::processEvents();
        // The time really spent, join included, is the divisor: 63 paints in 1050 ms give 60 per
        // second.
        const double seconds = wall.elapsed() / 1000.0;
        state.counters["repaints_per_s"] = counter.paints / seconds;
        state.counters["bar_repaints_per_s"] = barCounter.paints / seconds;
        state.counters["gui_cpu_percent"] = 100.0 * (ThreadCpuSeconds() - cpuStart) / seconds;
        state.counters["events_delivered"] = delivered.load();
    }
    view->Ring().hide();
}
// The arguments are the rate, then the mode. The counters are assigned and not summed, so with
// more iterations the last one would stand.
BENCHMARK(BM_LiveRate)
    ->Args({ 8000, 2 })
    ->Args({ 8000, 3 })
    ->Args({ 8000, 4 })
    ->Args({ 300, 2 })
    ->Args({ 300, 4 })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform when constructed, so the variable must be set before it; a
    // value from the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv first, and the benchmark library then parses
    // the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
