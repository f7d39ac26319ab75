/*
 * Opens the tablet and runs the two threads that carry its input: the reader passes reports to the
 * link's decoder, and the dispatcher takes events from the link's queue to the listeners. Start
 * and Stop hold the same mutex throughout. Stop ends the reader before the dispatcher and closes
 * the device after both.
 */
#include "TabletSession.h"

#include "DispatcherThread.h"
#include "ReaderLoop.h"
#include "TabletMatching.h"

namespace tavik {

TabletSession::TabletSession(std::shared_ptr<TabletLink> link)
    : link_(std::move(link))
{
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
    link_->SetTabletDevicePath(path);
    if (path.empty())
        return -1;
    if (link_->IsTabletOpen())
        return -2;
    if (!link_->OpenTabletDevice(path))
        return -2;

    link_->SendStartCommand();
    StartReader();
    StartDispatcher();
    TabletIdentity identity;
    // The result is not checked, so a failed identity read does not fail Start.
    link_->ReadIdentity(&identity);
    return 0;
}

void TabletSession::StartReader()
{
    // A reader left over from before gets the longer restart bound.
    reader_.Stop(kRestartBound, [device = readerDevice_] {
        if (device)
            device->Interrupt();
    });
    // Replaced only after the Stop above, whose interrupt needs the previous device to end its
    // pending read.
    readerDevice_ = link_->OpenDevice();
    const std::size_t inputLength = link_->OpenDeviceCaps().inputReportByteLength;
    reader_.Start([link = link_, device = readerDevice_, inputLength](ThreadControl& control) {
        ReaderLoopParams params;
        params.device = device;
        params.inputLength = inputLength;
        params.control = &control.stop;
        params.decoder = &link->Decoder();
        // Compares the device itself, so a reader left from an earlier session sees its device as
        // closed even when another one is open.
        params.deviceOpen = [&link, &device] { return link->OpenDevice() == device; };
        RunReaderLoop(params);
    });
}

void TabletSession::StartDispatcher()
{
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
        // Cleared after the reader's stop, because a reader still running could queue more events
        // behind the clearing.
        link_->Queue().Clear();
    }
    readerDevice_.reset();
    // The wake ends the dispatcher's idle wait at once, so it sees the stop flag without sitting
    // out the bound.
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
