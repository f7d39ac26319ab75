#include "DispatcherThread.h"

#include "TabletLink.h"

namespace tavik {

int RunDispatcher(TabletLink& link, ThreadControl& control)
{
    const auto& stopFlag = control.stop.stopFlag;
    while (stopFlag.load() == 0) {
        // The signal stays set while events remain, so a backlog drains back to back.
        if (!link.DataReady().Wait(kDispatcherIdleBound, &stopFlag))
            continue;
        const TabletEvent event = link.Queue().Pop();
        if (event.kind == 0)
            continue;
        const auto listeners = link.DataListeners().Listeners();
        for (DataListener listener : *listeners) {
            if (stopFlag.load() != 0)
                return 0;
            if (listener(event) == 0)
                break;
        }
    }
    return 0;
}

}  // namespace tavik
