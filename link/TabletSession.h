#pragma once
// API CONTRACT (filled in by the session work; keep these signatures).

#include "TabletIdentity.h"
#include "TabletLink.h"

#include <memory>

namespace tavik {

class TabletSession {
public:
    explicit TabletSession(std::shared_ptr<TabletLink> link);
    ~TabletSession();

    // 0 started; -1 no matching tablet; -2 already open or opening failed.
    std::int32_t Start();
    std::int32_t Stop();  // always 0

    // 0 read and copied; -101 no destination; -3 no tablet open.
    std::int32_t ReadIdentity(TabletIdentity* destination);

    TabletLink& Link();
};

// Converts a TabletIdentity to the value record the views pass around.
TabletInfo MakeTabletInfo(const TabletIdentity& identity);

class HotPlugWatcher {
public:
    explicit HotPlugWatcher(std::shared_ptr<TabletLink> link);
    ~HotPlugWatcher();
    bool Start();
    void Shutdown();
};

}  // namespace tavik
