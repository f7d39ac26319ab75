#pragma once
// A hot-plug monitor reading kernel uevents from a socket: a NETLINK_KOBJECT_UEVENT
// socket in the program (no udev daemon needed), one end of a socket pair in tests.

#include "UniqueFd.h"
#include "link/platform/HidPlatform.h"

namespace tavik {

class UeventMonitor final : public HotPlugMonitor {
public:
    // With `kernelOnly`, datagrams not sent by the kernel are dropped.
    UeventMonitor(UniqueFd socket, bool kernelOnly);

    std::optional<HotPlugNotice> WaitNotice() override;
    void Wake() override;

private:
    UniqueFd socket_;
    UniqueFd wake_;
    bool kernelOnly_;
    bool socketDead_ = false;
};

// The kernel's uevent broadcast, or an invalid descriptor when it cannot be had.
UniqueFd OpenKernelUeventSocket();

} // namespace tavik
