/*
 * Turns plug changes into session restarts and display updates. Listen hands the link a callback
 * that goes through target_ to OnConnectionChange, which drives the session, the feed and the
 * display in a fixed order. Close cuts that path, and the destructor runs it too.
 */
#include "app/ConnectionController.h"

#include "qc/UnitIdentity.h"

namespace tavik {

ConnectionController::ConnectionController(std::shared_ptr<TabletLink> link, TabletSession& session,
    std::shared_ptr<QcUnitFeed> feed, ConnectionDisplay& display)
    : link_(std::move(link))
    , session_(session)
    , feed_(std::move(feed))
    , display_(display)
    , target_(std::make_shared<ListenerTarget<ConnectionController>>(*this))
{
}

ConnectionController::~ConnectionController()
{
    Close();
}

void ConnectionController::Listen()
{
    // The callback shares ownership of the target and does not capture this, so a copy that
    // outlives the controller still finds its target.
    link_->RegisterConnectionListener(target_->Key(), [target = target_](ConnectionRecord record) {
        return target->Call([&](ConnectionController& controller) { return controller.OnConnectionChange(record); });
    });
}

void ConnectionController::Close()
{
    // Detach comes first: a thread already holding the callback then gets 0 instead of entering
    // the controller.
    target_->Detach();
    link_->UnregisterConnectionListener(target_->Key());
}

std::int32_t ConnectionController::OnConnectionChange(const ConnectionRecord& record)
{
    if (record.change == 0) {
        session_.Stop();
        feed_->Unplugged();
        display_.ShowDeviceInfo(TabletInfo {});
        display_.ClearCanvas();
    } else if (record.change == 1) {
        feed_->Plugged();
        session_.Stop();
        session_.Start();
        RefreshIdentity();
        if (link_->IsTabletOpen())
            feed_->Identified(MakeUnitIdentity(MakeTabletInfo(link_->Identity()), link_->OpenPenInterface().get()));
    }
    return 0;
}

void ConnectionController::RefreshIdentity()
{
    TabletIdentity identity;
    // A failed read leaves the device rows as they were; the canvas is cleared either way.
    if (session_.ReadIdentity(&identity) == 0)
        display_.ShowDeviceInfo(MakeTabletInfo(identity));
    display_.ClearCanvas();
}

} // namespace tavik
