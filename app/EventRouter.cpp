/*
 * Dispatches each tablet event by its kind to the panels, and asks the sink for what only the main
 * window can do. Between calls it keeps the barrel latch and the report-rate counters, so both
 * results depend on the events seen before.
 */
#include "app/EventRouter.h"

namespace tavik {

namespace {

constexpr int kBarrelButton = 2;
constexpr std::uint32_t kRateIntervalMs = 1000;

} // namespace

EventRouter::EventRouter(MillisecondClock clock)
    : clock_(std::move(clock))
{
}

int EventRouter::Route(TabletEvent event, const MainPanels& panels, RouteSink& sink)
{
    switch (event.kind) {
    case TabletEventKind::Pen: {
        // The event is a by-value copy, so the zeroed pressure reaches the work view without
        // changing the caller's event.
        if (panels.toolBar != nullptr && panels.toolBar->IsClickActive())
            event.pressure = 0;
        if (panels.workView != nullptr) {
            panels.workView->ShowPenId(static_cast<std::int16_t>(event.penId));
            panels.workView->OnPenEvent(event);
        }
        const int buttons = static_cast<std::uint16_t>(event.penButtons);
        if (panels.keyPanel != nullptr)
            panels.keyPanel->SetPenButtons(buttons);
        // One clear per press of the first barrel button, however long it is held.
        if (buttons == kBarrelButton && barrelLatch_ == 0) {
            sink.PostClear();
            barrelLatch_ = 1;
        }
        // The latch is released only when no button is down: button values 2, 3, 2, 0 post a
        // single clear.
        if (buttons == 0)
            barrelLatch_ = 0;
        CountReport(panels.keyPanel);
        break;
    }
    case TabletEventKind::Key:
        sink.DockHiddenKeyPanel();
        if (panels.keyPanel != nullptr) {
            panels.keyPanel->SetKeyStates(event.keyMask, event.keyState);
            panels.keyPanel->SetVirtualKey(static_cast<std::uint16_t>(event.virtualKey));
        }
        break;
    case TabletEventKind::Wheel:
        if (panels.keyPanel != nullptr)
            panels.keyPanel->AddWheelDelta(static_cast<std::int16_t>(event.penId));
        break;
    default:
        break;
    }
    return 0;
}

void EventRouter::CountReport(IKeyPanel* keyPanel)
{
    // The first report sets the mark, so idle time before any pen input does not count towards the
    // first interval.
    if (!markTaken_) {
        rateMark_ = clock_();
        markTaken_ = true;
    }
    const std::uint32_t now = clock_();
    ++reportCounter_;
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x300 is 1024 ms, which
    // ends the interval. At exactly 1000 ms it still runs.
    if (static_cast<std::uint32_t>(now - rateMark_) > kRateIntervalMs) {
        rateMark_ = now;
        if (keyPanel != nullptr)
            keyPanel->ShowReportRate(reportCounter_);
        reportCounter_ = 0;
    }
}

} // namespace tavik
