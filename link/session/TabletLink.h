#pragma once
// Everything the tablet link keeps once per process, held in one object that
// the program creates once (tests create their own). Threads of the link share
// ownership of it, so a thread that overruns its stop bound never touches
// freed state. The link itself keeps the event queue, the decoders and the
// listener registries and sends the vendor commands; the open device, the
// identity and the pointer emulation are parts of their own.
//
// Locks of the link and its parts, and what each guards:
//   PointerEmulation::injectMutex_    the injector holding the left button;
//                                     held across one pointer injection (the
//                                     injector's own locks nest inside it).
//   PointerEmulation::settingsMutex_  the pen-to-cursor switch, the injector
//                                     and the screen.
//   lock_ (GetLinkLock, a csLock)     the event queue.
//   DataReadySignal's mutex           whether events wait.
//   TabletDeviceSlot, LinkIdentity, PenAxesSlot, RawReportHookSlot, the
//   listener registries, StampedEventObservers, ReportArrivalObservers,
//   schedulingMutex_: one mutex each, for their own state.
// The only nestings, outer before inner:
//   injectMutex_ -> settingsMutex_   EmulateCursor re-reads the switch before
//                                    it injects.
//   lock_ -> DataReadySignal's mutex the queue sets and resets the signal.
// Every other lock is a leaf: held only to copy or change its own state, never
// across device I/O, an injection, a listener, a hook or an observer call, and
// never while another of these locks is held. The session's start/stop mutex
// (TabletSession) is held across a whole start or stop, so it is taken before
// any of them.

#include "link/core/InputReportDecoder.h"
#include "link/core/LinkLock.h"
#include "link/core/ListenerRegistry.h"
#include "link/core/ManualResetEvent.h"
#include "link/core/RawReportHook.h"
#include "link/core/ReportArrivalObservers.h"
#include "link/core/StampedEventObservers.h"
#include "link/core/TabletEventQueue.h"
#include "link/pen/PenAxesSlot.h"
#include "link/pen/PenInterface.h"
#include "link/platform/HidPlatform.h"
#include "link/platform/PointerInjector.h"
#include "link/platform/ScreenMetrics.h"
#include "link/pointer/PointerEmulation.h"
#include "link/session/LinkIdentity.h"
#include "link/session/TabletDeviceSlot.h"
#include "link/vendor/ReportDecoder.h"
#include "link/vendor/TabletIdentity.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace tavik {

class TabletLink : public std::enable_shared_from_this<TabletLink> {
    struct Token { };

public:
    static std::shared_ptr<TabletLink> Create(std::shared_ptr<HidPlatform> platform);
    TabletLink(Token, std::shared_ptr<HidPlatform> platform);
    TabletLink(const TabletLink&) = delete;
    TabletLink& operator=(const TabletLink&) = delete;

    HidPlatform& Platform();
    ILock& GetLinkLock();
    TabletEventQueue& Queue();
    RawReportHookSlot& RawHook();
    DataReadySignal& DataReady() { return signal_; }
    ReportDecoder& Decoder() { return decoder_; }

    // Registries: ascending key order, a listener registered twice kept once.
    void RegisterDataListener(DataListener listener);
    void RegisterConnectionListener(ConnectionListener listener);
    // Bound listeners, under a key of the caller's choosing (ListenerRegistry).
    void RegisterDataListener(std::uintptr_t key, DataListenerRegistry::Call listener);
    void RegisterConnectionListener(std::uintptr_t key, ConnectionListenerRegistry::Call listener);
    void UnregisterDataListener(std::uintptr_t key);
    void UnregisterConnectionListener(std::uintptr_t key);
    void ClearConnectionListeners();
    void NotifyConnection(std::int32_t code);
    const DataListenerRegistry& DataListeners() const { return dataListeners_; }
    const ConnectionListenerRegistry& ConnectionListeners() const { return connectionListeners_; }
    // Every dequeued event with its read stamp, before the data listeners see it.
    StampedEventObservers& StampedObservers() { return stampedObservers_; }
    // Every input report the reader decodes, as it met it: its read stamp (the
    // stamp its events carry), whether it was already waiting, whether the pen
    // is in range after it. Called on the reader thread; they must be cheap.
    ReportArrivalObservers& ReportObservers() { return reportObservers_; }

    // How the reader thread is scheduled, as its platform said when the latest
    // reader started ("real-time (SCHED_FIFO 10)", "nice -5", ...); "" until a
    // reader has started on a platform that asks. Any thread.
    std::string ReaderScheduling() const;
    // Keeps `text`; true the first time a text is kept, for saying it once.
    bool SetReaderScheduling(std::string text);

    // Pen-to-cursor emulation, forwarded to Pointer(). A left button the pen
    // still holds down is released when the link goes.
    PointerEmulation& Pointer() { return pointer_; }
    void SetPointerInjector(std::shared_ptr<PointerInjector> injector);
    void SetScreenMetrics(std::shared_ptr<ScreenMetrics> screen);
    void SetCursorEmulation(bool on);
    bool CursorEmulation() const;
    // One pointer input for a queued pen event, mapped by the identity's ranges
    // (reader thread, no lock of the link held).
    void EmulateCursor(const TabletEvent& event);
    // Injects a left release when a pen press is still held, so no stroke cut
    // short (unplug, stop, switch off, exit) leaves the button down.
    void ReleaseHeldButton();

    // The open device, if any (shared so the caller may use it for a moment
    // even while another thread closes it).
    bool IsTabletOpen() const;
    std::shared_ptr<HidDevice> OpenDevice() const;
    HidCaps OpenDeviceCaps() const;
    HidAttributes OpenDeviceAttributes() const;
    std::string TabletDevicePath() const;

    // The interface path found by the last session start; kept after a stop.
    void SetTabletDevicePath(std::string path);
    // Opens `path` and reads its attributes and capabilities; true when all
    // succeeded. Nothing is kept on failure.
    bool OpenTabletDevice(const std::string& path);
    // The same for a pen tablet of any vendor, read through its report
    // descriptor instead of the vendor layout.
    bool OpenTabletDevice(const std::string& path, std::shared_ptr<const PenInterface> pen);
    // The open device's pen interface; null when it is the vendor interface or none is open.
    std::shared_ptr<const PenInterface> OpenPenInterface() const;
    // A decoder for the reader of the open device (the vendor decoder, or a
    // fresh descriptor decoder for a pen tablet). It refers to the link's queue
    // and hook: whoever holds it holds the link too.
    std::shared_ptr<InputReportDecoder> ReaderDecoder();
    // The extra axes of the latest pen report of a pen tablet.
    PenAxesSlot& LatestPenAxes() { return penAxes_; }
    void CloseTabletDevice();

    // Reads the open tablet's identity into the link's own record and copies it
    // to `destination`: 0 read, -101 no destination, -3 no tablet open (the
    // destination is then left untouched). Called by the thread that starts the
    // session, and by whoever shows the identity.
    std::int32_t ReadIdentity(TabletIdentity* destination);
    TabletIdentity Identity() const;
    void ClearIdentity();

    // Output reports to the open tablet. A command that does not fit the
    // tablet's output report is not sent (result 0).
    std::int32_t SendStartCommand();
    std::int32_t SendEchoCommand(const std::array<std::uint8_t, 6>& bytes);

private:
    class Sink final : public DecoderSink {
    public:
        explicit Sink(TabletLink& link)
            : link_(link)
        {
        }
        void SendEcho(const std::array<std::uint8_t, 6>& bytes) override { link_.SendEchoCommand(bytes); }
        void OnPenQueued(const TabletEvent& event) override;

    private:
        TabletLink& link_;
    };

    std::shared_ptr<HidPlatform> platform_;
    csLock lock_; // the event queue's
    DataReadySignal signal_;
    TabletEventQueue queue_ { lock_, signal_ };
    RawReportHookSlot hook_;
    Sink sink_ { *this };
    ReportDecoder decoder_ { queue_, hook_, &sink_ };
    PenAxesSlot penAxes_;
    DataListenerRegistry dataListeners_;
    ConnectionListenerRegistry connectionListeners_;
    StampedEventObservers stampedObservers_;
    ReportArrivalObservers reportObservers_;
    mutable std::mutex schedulingMutex_;
    std::string readerScheduling_;
    TabletDeviceSlot devices_;
    LinkIdentity identity_;
    // Last, so it goes first: a held button is released while the rest still stands.
    PointerEmulation pointer_;
};

} // namespace tavik
