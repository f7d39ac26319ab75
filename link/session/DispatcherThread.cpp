#include "link/session/DispatcherThread.h"

#include "link/session/TabletLink.h"

namespace tavik {

int RunDispatcher(TabletLink& link, ThreadControl& control)
{
    const auto& stopFlag = control.stop.stopFlag;
    while (stopFlag.load() == 0) {
        // The signal stays set while events remain, so a backlog drains back to back.
        if (!link.DataReady().Wait(kDispatcherIdleBound, &stopFlag))
            continue;
        const StampedEvent stamped = link.Queue().PopStamped();
        const TabletEvent& event = stamped.event;
        if (event.kind == 0)
            continue;
        link.StampedObservers().Notify(stamped);
        const auto listeners = link.DataListeners().Calls();
        bool offered = false;
        for (const auto& listener : *listeners) {
            if (stopFlag.load() != 0) {
                // Accounted for, so a stop never loses an event silently.
                if (!offered)
                    link.Queue().NoteDiscarded();
                return 0;
            }
            offered = true;
            if (listener(event) == 0)
                break;
        }
    }
    return 0;
}

} // namespace tavik
