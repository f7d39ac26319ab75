/*
 * Checks the way from a raw kernel or udev message to a hot-plug notice. The parser is tested
 * first on single messages, well formed and broken. Then the choice of event source is checked by
 * the group the opened socket is bound to. Last, the monitor runs on one end of a socket pair
 * while the test writes messages into the other; its waits block, so that test relies on a notice,
 * a deadline or Wake to end each one.
 */
#include "link/platform/linux/UeventMonitor.h"
#include "link/platform/linux/UeventParser.h"
#include "tests/linux/LinuxTestSupport.h"

#include <gtest/gtest.h>

#include <future>

#include <linux/netlink.h>

namespace tavik {
namespace {

// The expected path comes from three pieces of this one: hidraw3 gives /dev/hidraw3,
// 0003:6C1E:0001.0005 gives vid_6c1e and pid_0001, and the USB interface directory 1-1:1.2 gives
// mi_02.
const std::string kTabletVendor
    = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.2/0003:6C1E:0001.0005/hidraw/hidraw3";

TEST(UeventParser, BuildsTheInterfacePathFromTheDevicePathAlone)
{
    struct Case {
        std::string message;
        std::optional<HotPlugChange> change; // nullopt: not a notice
        std::string path;
    };
    std::string noTrailingNul = test::Uevent("remove", kTabletVendor, "hidraw");
    // The last property must still be read when its closing NUL is missing.
    noTrailingNul.pop_back();
    std::string udevDaemon = "libudev";
    // The NUL is added on its own, since a string built from a literal ends at the first one.
    udevDaemon += '\0';
    udevDaemon += "ACTION=add";
    const std::string udevAdd = test::UdevEvent("add", kTabletVendor, "hidraw");
    std::string udevBadMagic = udevAdd;
    // Index 8 is the first byte after the seven letters of libudev and their NUL.
    udevBadMagic[8] = 0;
    std::string udevPastEnd = udevAdd;
    udevPastEnd[23] = static_cast<char>(0x7F); // properties reach beyond the message
    // Behind a hub the path has more directories, and 3-2.1:1.1 gives mi_01. A uhid device has no
    // USB interface directory, so its path ends after the pid. A HID directory without its .0005
    // part is refused, and so is a node number too large for 32 bits.
    const std::vector<Case> cases = {
        { test::Uevent("add", kTabletVendor, "hidraw"), HotPlugChange::Arrival,
            "/dev/hidraw3#vid_6c1e&pid_0001&mi_02" },
        { noTrailingNul, HotPlugChange::Removal, "/dev/hidraw3#vid_6c1e&pid_0001&mi_02" },
        { test::Uevent("add",
              "/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2.1/3-2.1:1.1/0003:6C1E:0201.000A/hidraw/hidraw12",
              "hidraw"),
            HotPlugChange::Arrival, "/dev/hidraw12#vid_6c1e&pid_0201&mi_01" },
        { test::Uevent("add", "/devices/virtual/misc/uhid/0005:046D:B010.0003/hidraw/hidraw4", "hidraw"),
            HotPlugChange::Arrival, "/dev/hidraw4#vid_046d&pid_b010" },
        // Not hidraw add/remove, or not well formed.
        { test::Uevent(
              "add", "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.2/0003:6C1E:0001.0005/input/input9", "input"),
            std::nullopt, "" },
        { test::Uevent("change", kTabletVendor, "hidraw"), std::nullopt, "" },
        { test::Uevent("add", "/devices/virtual/hidraw/hidraw3", "hidraw"), std::nullopt, "" },
        { test::Uevent("add", "/devices/x/0003:6C1E:0001/hidraw/hidraw3", "hidraw"), std::nullopt, "" },
        { test::Uevent("add", "/devices/x/0003:6C1E:0001.0005/hidraw/hidraw99999999999", "hidraw"), std::nullopt, "" },
        // udev's processed events.
        { udevAdd, HotPlugChange::Arrival, "/dev/hidraw3#vid_6c1e&pid_0001&mi_02" },
        { test::UdevEvent("remove", kTabletVendor, "hidraw"), HotPlugChange::Removal,
            "/dev/hidraw3#vid_6c1e&pid_0001&mi_02" },
        { udevDaemon, std::nullopt, "" },
        { udevBadMagic, std::nullopt, "" },
        { udevPastEnd, std::nullopt, "" },
        { udevAdd.substr(0, 30), std::nullopt, "" },
        { "", std::nullopt, "" },
        { std::string(1, '\0'), std::nullopt, "" },
    };
    for (const auto& c : cases) {
        const auto notice = ParseUevent(c.message);
        // Stops the test on a mismatch, so that a notice below implies that change holds a value
        // to dereference. The printed message ends at its first NUL.
        ASSERT_EQ(notice.has_value(), c.change.has_value()) << c.message.c_str();
        if (notice) {
            EXPECT_EQ(notice->change, *c.change);
            EXPECT_EQ(notice->path, c.path);
            EXPECT_TRUE(notice->hidInterface);
        }
    }
}

// udev's events when its control socket shows that udevd runs, the kernel's otherwise.
TEST(UeventMonitor, ListensToUdevWhenItRunsAndToTheKernelOtherwise)
{
    test::TempDir run;
    // False must come first, because the control file written for true stays in the directory.
    for (const bool udevRuns : { false, true }) {
        if (udevRuns)
            test::WriteText(run.Path() / "udev/control", "");
        // An empty plain file is enough to stand for udev's control socket here.
        const UniqueFd fd = OpenUeventSocket(run.Path());
        // Some containers and sandboxes refuse such a socket, which says nothing about the choice
        // tested here.
        if (!fd.Valid())
            GTEST_SKIP() << "no NETLINK_KOBJECT_UEVENT socket here";
        sockaddr_nl address {};
        socklen_t size = sizeof address;
        ASSERT_EQ(::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
        // nl_groups is a bit mask: 1 is the kernel's group, 2 the one udev sends to.
        EXPECT_EQ(address.nl_groups, udevRuns ? 2u : 1u);
    }
}

TEST(UeventMonitor, DeliversHidrawNoticesFromTheSocketAndWakesOnRequest)
{
    // A seqpacket pair keeps message borders, so one write reaches the monitor as one event.
    auto [ours, theirs] = test::SeqpacketPair();
    UeventMonitor monitor(std::move(ours), false);
    const auto send
        = [&](const std::string& m) { ASSERT_EQ(::write(theirs.Get(), m.data(), m.size()), (ssize_t)m.size()); };

    send(test::Uevent(
        "add", "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.2/0003:6C1E:0001.0005/input/input9", "input"));
    send(test::Uevent("add", kTabletVendor, "hidraw"));
    send(test::Uevent("remove", kTabletVendor, "hidraw"));
    // The input event sent first gives no notice; the wait reads on until the hidraw arrival.
    auto notice = monitor.WaitNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->change, HotPlugChange::Arrival);
    notice = monitor.WaitNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->change, HotPlugChange::Removal);

    // A timed wait ends at its deadline, also when only other devices' events came.
    send(test::Uevent("add", "/devices/virtual/input/input10", "input"));
    // The input event is already queued when the clock starts, so it must be consumed without
    // ending the wait early.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(monitor.WaitNoticeFor(std::chrono::milliseconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    send(test::Uevent("add", kTabletVendor, "hidraw"));
    EXPECT_TRUE(monitor.WaitNoticeFor(std::chrono::seconds(5)));

    // Wake ends a wait in progress, and one that comes later.
    auto waiting = std::async(std::launch::async, [&] { return monitor.WaitNotice(); });
    // This may run before or after the other thread starts to wait, so a Wake has to be remembered
    // until a wait takes it.
    monitor.Wake();
    EXPECT_FALSE(waiting.get());
    monitor.Wake();
    EXPECT_FALSE(monitor.WaitNotice());

    // A closed source leaves the monitor waiting for Wake alone, without spinning.
    theirs.Reset();
    auto afterClose = std::async(std::launch::async, [&] { return monitor.WaitNotice(); });
    EXPECT_EQ(afterClose.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Needed before get(), which would otherwise block for good, as nothing else is left to end
    // this wait.
    monitor.Wake();
    EXPECT_FALSE(afterClose.get());
}

} // namespace
} // namespace tavik
