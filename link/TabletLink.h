#pragma once
// Everything the tablet link keeps once per process, held in one object that
// the program creates once (tests create their own). Threads of the link share
// ownership of it, so a thread that overruns its stop bound never touches
// freed state.
//
// API CONTRACT (filled in by the session work; keep these signatures):

#include "LinkLock.h"
#include "ListenerRegistry.h"
#include "ManualResetEvent.h"
#include "PointerInjector.h"
#include "RawReportHook.h"
#include "ReportDecoder.h"
#include "TabletEventQueue.h"
#include "TabletIdentity.h"
#include "platform/HidPlatform.h"

#include <memory>
#include <string>

namespace tavik {

class TabletLink : public std::enable_shared_from_this<TabletLink> {
public:
    static std::shared_ptr<TabletLink> Create(std::shared_ptr<HidPlatform> platform);

    HidPlatform& Platform();
    ILock& GetLinkLock();
    TabletEventQueue& Queue();
    RawReportHookSlot& RawHook();

    // Registries: ascending key order, a listener registered twice kept once.
    void RegisterDataListener(DataListener listener);
    void RegisterConnectionListener(ConnectionListener listener);
    void ClearConnectionListeners();
    void NotifyConnection(std::int32_t code);

    // Pen-to-cursor emulation; the switch is read and written under GetLinkLock.
    void SetPointerInjector(std::shared_ptr<PointerInjector> injector);
    void SetScreenMetrics(std::shared_ptr<ScreenMetrics> screen);
    void SetCursorEmulation(bool on);

    // The open device, if any (shared so the caller may use it for a moment
    // even while another thread closes it).
    bool IsTabletOpen() const;
    std::shared_ptr<HidDevice> OpenDevice() const;
    HidCaps OpenDeviceCaps() const;
    std::string TabletDevicePath() const;
};

}  // namespace tavik
