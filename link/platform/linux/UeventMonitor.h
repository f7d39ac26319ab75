#pragma once
// A hot-plug monitor reading uevents from a socket: a NETLINK_KOBJECT_UEVENT
// socket in the program, one end of a socket pair in tests. When udevd runs, the
// socket listens to udev's processed events, which arrive only after the rules
// (the node's permissions among them) were applied; without udevd it listens to
// the kernel's own events.

#include "link/platform/HidPlatform.h"
#include "link/platform/linux/UniqueFd.h"

#include <filesystem>

namespace tavik {

class UeventMonitor final : public HotPlugMonitor {
public:
    // With `checkSender`, a kernel event not sent by the kernel and a udev event
    // not sent by a root process are dropped.
    UeventMonitor(UniqueFd socket, bool checkSender);

    std::optional<HotPlugNotice> WaitNoticeFor(std::optional<std::chrono::milliseconds> timeout) override;
    void Wake() override;

private:
    UniqueFd socket_;
    UniqueFd wake_;
    bool checkSender_;
    bool socketDead_ = false;
};

// The kernel's uevent broadcast, or an invalid descriptor when it cannot be had.
UniqueFd OpenKernelUeventSocket();
// udev's broadcast of processed events, or an invalid descriptor.
UniqueFd OpenUdevUeventSocket();
// udev's events when udevd runs (its control socket exists under `runRoot`), else the kernel's.
UniqueFd OpenUeventSocket(const std::filesystem::path& runRoot = "/run");

} // namespace tavik
