#pragma once
// The connection policy: what the program does when the hot-plug thread
// announces that a tablet arrived or went away. On removal it stops the session
// and tells the QC feed; on arrival it tells the QC feed first (so the QC
// window starts the unit before the new session's first event), restarts the
// session, shows the new identity and feeds it to the QC window. It knows no
// widget: what the user sees goes through ConnectionDisplay.

#include "app/ListenerTarget.h"
#include "qcui/QcUnitFeed.h"

#include "link/core/ListenerRegistry.h"
#include "link/session/TabletSession.h"
#include "link/vendor/TabletIdentity.h"

#include <cstdint>
#include <memory>

namespace tavik {

// What the controller shows. Called on the hot-plug thread and on the thread
// that asks for RefreshIdentity, so both must be safe from any thread.
class ConnectionDisplay {
public:
    virtual ~ConnectionDisplay() = default;
    // The open tablet's identity; an empty TabletInfo when none is open.
    virtual void ShowDeviceInfo(const TabletInfo& info) = 0;
    virtual void ClearCanvas() = 0;
};

class ConnectionController {
public:
    // The session and the display must outlive the controller's Close.
    ConnectionController(std::shared_ptr<TabletLink> link, TabletSession& session, std::shared_ptr<QcUnitFeed> feed,
        ConnectionDisplay& display);
    ~ConnectionController();
    ConnectionController(const ConnectionController&) = delete;
    ConnectionController& operator=(const ConnectionController&) = delete;

    // Registers with the link's connection listeners; from then on each
    // change is applied on the thread that announces it.
    void Listen();
    // No change is applied from here on; waits for one in progress. Idempotent.
    void Close();

    // Reads the open tablet's identity, shows it when there is one, and clears
    // the canvas. Any thread.
    void RefreshIdentity();

private:
    std::int32_t OnConnectionChange(const ConnectionRecord& record);

    std::shared_ptr<TabletLink> link_;
    TabletSession& session_;
    std::shared_ptr<QcUnitFeed> feed_;
    ConnectionDisplay& display_;
    const std::shared_ptr<ListenerTarget<ConnectionController>> target_;
};

} // namespace tavik
