#pragma once
// Routing of decoded tablet events into the views, on the dispatcher thread:
// pen events to the work view and the key panel (pressure forced to 0 while the
// tool bar is click-active), the barrel button's clear command, the report rate;
// key events to the key panel (showing it if hidden); wheel steps to the key panel.

#include "app/MainPanels.h"
#include "ui/MillisecondClock.h"

#include "link/core/TabletEvent.h"

#include <cstdint>

namespace tavik {

// What the router asks of the main window.
class RouteSink {
public:
    virtual ~RouteSink() = default;
    // Posts CMD_CLEAR (lParam 0) to the main window.
    virtual void PostClear() = 0;
    // Shows and docks the key panel if it is hidden (done on the GUI thread).
    virtual void DockHiddenKeyPanel() = 0;
};

class EventRouter {
public:
    explicit EventRouter(MillisecondClock clock);

    // Routes one event; the panels that are null are skipped. Returns 0.
    int Route(TabletEvent event, const MainPanels& panels, RouteSink& sink);

    int ReportCounter() const { return reportCounter_; }
    std::uint8_t BarrelLatch() const { return barrelLatch_; }

private:
    void CountReport(IKeyPanel* keyPanel);

    MillisecondClock clock_;
    int reportCounter_ = 0;
    std::uint32_t rateMark_ = 0;
    bool markTaken_ = false;
    std::uint8_t barrelLatch_ = 0;
};

} // namespace tavik
