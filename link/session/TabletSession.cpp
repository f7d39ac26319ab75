/*
 * Opens a tablet through the shared link and runs two threads for it: a reader that feeds the
 * device's reports to a decoder, and a dispatcher. Start looks for the vendor interface first and
 * falls back to pen tablets, and both routes end in StartThreads. Start, Stop and SetNoticeSink
 * hold startStop_, so the private start helpers run with it already held and must not lock it
 * again. Stop ends the reader before the dispatcher and closes the device after both.
 */
#include "link/session/TabletSession.h"

#include "link/core/ReaderLoop.h"
#include "link/session/DispatcherThread.h"
#include "link/vendor/TabletMatching.h"

#include <iostream>

namespace tavik {

TabletSession::TabletSession(std::shared_ptr<TabletLink> link)
    : link_(std::move(link))
    , notice_([](const std::string& line) { std::cerr << line << std::endl; })
{
}

void TabletSession::SetNoticeSink(std::function<void(const std::string&)> sink)
{
    // Keeps the swap away from a Start that may be calling notice_. A reader already running keeps
    // the copy it was given.
    std::lock_guard guard(startStop_);
    notice_ = std::move(sink);
}

TabletSession::~TabletSession()
{
    Stop();
}

TabletLink& TabletSession::Link()
{
    return *link_;
}

bool TabletSession::Running() const
{
    return reader_.Recorded() || dispatcher_.Recorded();
}

std::int32_t TabletSession::Start()
{
    std::lock_guard guard(startStop_);
    const std::string path = FindTabletPath(link_->Platform());
    if (path.empty())
        return StartPenTablet();
    // Stored before the open is tried, so the path stays known to the link even when Start returns
    // -2.
    link_->SetTabletDevicePath(path);
    if (link_->IsTabletOpen())
        return -2;
    if (!link_->OpenTabletDevice(path))
        return -2;

    link_->SendStartCommand();
    StartThreads();
    return 0;
}

std::int32_t TabletSession::StartPenTablet()
{
    const auto candidates = FindPenInterfaces(link_->Platform());
    if (candidates.empty()) {
        // Clears the path that an earlier Start may have left.
        link_->SetTabletDevicePath({});
        return -1;
    }
    if (link_->IsTabletOpen())
        return -2;
    link_->SetTabletDevicePath(candidates.front().path);
    // The first candidate that opens wins. If A is refused and B opens, A gets its one notice, B's
    // path replaces A's in the link, and the result is 0.
    for (const auto& candidate : candidates) {
        if (link_->OpenTabletDevice(candidate.path, candidate.pen)) {
            link_->SetTabletDevicePath(candidate.path);
            // A class-compliant tablet reports once opened: no start command.
            StartThreads();
            return 0;
        }
        // Other vendors' tablets are not covered by Tavik's udev rule: say so once.
        if (noticed_.insert(candidate.path).second && notice_)
            notice_("tavik: cannot open the pen tablet " + candidate.path
                + "; give its vendor id a udev rule with TAG+=\"uaccess\" (see the README) and plug it in again");
    }
    return -2;
}

void TabletSession::StartThreads()
{
    StartReader();
    StartDispatcher();
    TabletIdentity identity;
    // The local copy is dropped and the result is not checked, so a failed identity read does not
    // fail Start.
    link_->ReadIdentity(&identity);
}

void TabletSession::StartReader()
{
    // A reader left over from before gets the longer restart bound.
    reader_.Stop(kRestartBound, [device = readerDevice_] {
        if (device)
            device->Interrupt();
    });
    // Replaced only after the old reader was stopped, because that stop interrupts the previous
    // device.
    readerDevice_ = link_->OpenDevice();
    const std::size_t inputLength = link_->OpenDeviceCaps().inputReportByteLength;
    // The closure holds its own link and device, since a reader that overruns its stop bound is
    // detached and may outlive this session.
    reader_.Start([link = link_, device = readerDevice_, inputLength, decoder = link_->ReaderDecoder(),
                      notice = notice_](ThreadControl& control) {
        // Asked once per reader thread; said once per link, which the program makes once.
        if (link->SetReaderScheduling(link->Platform().PrepareReaderThread()) && notice)
            notice("tavik: reader thread: " + link->ReaderScheduling());
        ReaderLoopParams params;
        params.device = device;
        params.inputLength = inputLength;
        params.control = &control.stop;
        params.decoder = decoder.get();
        params.arrivals = &link->ReportObservers();
        // Turns false once the link holds another device or none.
        params.deviceOpen = [&link, &device] { return link->OpenDevice() == device; };
        RunReaderLoop(params);
    });
}

void TabletSession::StartDispatcher()
{
    // Gets a dispatcher out of its wait for data so that it can notice the stop.
    auto wake = [link = link_] { link->DataReady().WakeWaiters(); };
    dispatcher_.Stop(kRestartBound, wake);
    dispatcher_.Start([link = link_](ThreadControl& control) { RunDispatcher(*link, control); });
}

std::int32_t TabletSession::Stop()
{
    std::lock_guard guard(startStop_);
    if (reader_.Recorded()) {
        reader_.Stop(kStopBound, [device = readerDevice_] {
            if (device)
                device->Interrupt();
        });
        // Drops events still queued once the reader was told to stop, so they are not left for a
        // later start.
        link_->Queue().Clear();
    }
    readerDevice_.reset();
    if (dispatcher_.Recorded())
        dispatcher_.Stop(kStopBound, [link = link_] { link->DataReady().WakeWaiters(); });
    link_->CloseTabletDevice();
    link_->ClearIdentity();
    return 0;
}

std::int32_t TabletSession::ReadIdentity(TabletIdentity* destination)
{
    return link_->ReadIdentity(destination);
}

} // namespace tavik
