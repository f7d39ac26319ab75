// The whole tablet link on the Linux backend: a fake sysfs tree, hidraw nodes
// that are socket pairs and kernel uevents written into a socket pair drive a
// TabletSession through start, reading, an unplug and a replug.
#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/session/HotPlugWatcher.h"
#include "link/session/TabletSession.h"
#include "tests/linux/LinuxTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <sstream>

namespace tavik {
namespace {

constexpr unsigned kVendorNode = 11;
constexpr auto kPatience = std::chrono::seconds(20); // only a broken link waits this long

// What the plain function-pointer listeners saw, and the session they drive.
struct Observed {
    // Guards events, connectionCodes and startResults, which the listeners fill while the test
    // thread waits. session is read without it and must therefore be set before the connection
    // listener is registered.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TabletEvent> events;
    std::vector<int> connectionCodes;
    std::vector<int> startResults;
    TabletSession* session = nullptr;

    // Checks pred under the mutex, so pred must not lock it again; returns false when kPatience
    // runs out first.
    template <typename Pred> bool WaitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, pred);
    }
};
// The listeners are plain functions without a context argument, so they reach the running test
// through this pointer. It must be set before they are registered and cleared only after the
// watcher and the session have stopped.
Observed* g_observed = nullptr;

std::int32_t OnData(TabletEvent event)
{
    std::lock_guard lock(g_observed->mutex);
    g_observed->events.push_back(event);
    g_observed->changed.notify_all();
    return 0;
}

// As the main window does: a removal stops the session, an arrival starts it.
std::int32_t OnConnection(ConnectionRecord record)
{
    // Stop and Start run before the mutex is taken, so an OnData call that needs it can finish
    // meanwhile. Recording the code last also means that once a test sees it, the session has
    // already been stopped or started.
    int started = 0;
    if (record.change == 0)
        g_observed->session->Stop();
    else
        started = g_observed->session->Start();
    std::lock_guard lock(g_observed->mutex);
    g_observed->connectionCodes.push_back(record.change);
    if (record.change == 1)
        g_observed->startResults.push_back(started);
    g_observed->changed.notify_all();
    return 0;
}

// Polls the test's non-blocking end until a report arrives. The pair is SOCK_SEQPACKET, so one
// read yields one whole report, cut to its length. The result is empty on a hang-up (n is 0) or
// when kPatience runs out.
std::vector<std::uint8_t> ReadCommand(int peer)
{
    std::vector<std::uint8_t> got(64);
    for (auto until = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < until;) {
        const ssize_t n = ::read(peer, got.data(), got.size());
        if (n >= 0) {
            got.resize(static_cast<std::size_t>(n));
            return got;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Builds a USB string descriptor: total length, type 3, then each ASCII character as a
// little-endian UTF-16 unit. "Tavik Pad" has 9 characters, giving 2 + 18 = 20 bytes. The length
// must fit one byte, so the text may have at most 126 characters.
std::vector<std::uint8_t> Utf16Descriptor(const char* text)
{
    std::vector<std::uint8_t> d = { 0, 3 };
    for (const char* c = text; *c; ++c)
        d.insert(d.end(), { static_cast<std::uint8_t>(*c), 0 });
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}

TEST(LinuxSessionEndToEnd, StartReadUnplugAndReplug)
{
    test::TempDir dir;
    test::FakeSysfs sysfs(dir.Path());
    sysfs.AddUsbDevice("2", "6c1e", "0001", "0100", 5);
    sysfs.AddUsbHidraw("2", 0, "0003:6C1E:0001.0001", 0);
    sysfs.AddUsbHidraw("2", 1, "0003:6C1E:0001.0002", 1);
    // Only this interface gets an entry in nodes below; opening a sibling or the keypad would fail
    // with ENOENT. The returned path is what the uevents carry as DEVPATH.
    const std::string vendorDevpath = sysfs.AddUsbHidraw("2", 2, "0003:6C1E:0001.0003", kVendorNode);
    sysfs.AddUsbDevice("3", "6c1e", "0201", "0100", 6);
    sysfs.AddUsbHidraw("3", 1, "0003:6C1E:0201.0004", 3);

    auto nodes = std::make_shared<test::SocketNodes>();
    nodes->SetNode(kVendorNode, { { 0x6C1E, 0x0001, 0 }, test::TabletDescriptor() });
    auto strings = std::make_shared<test::TableStrings>();
    strings->descriptors[2] = Utf16Descriptor("Tavik Pad");
    // Little-endian pairs behind the two header bytes: 98 B2 is 0xB298 = 45720 for maxX, 1A 72 is
    // 29210 for maxY, and FF 07 at offset 8 is 2047 for maxPressure. The resize pads the data to
    // the 0x42 bytes its first byte announces.
    std::vector<std::uint8_t> geometry = { 0x42, 0x03, 0x98, 0xB2, 0x1A, 0x72, 0x00, 0x00, 0xFF, 0x07 };
    geometry.resize(0x42, 0);
    strings->descriptors[100] = geometry;

    std::mutex ueventMutex;
    std::vector<UniqueFd> ueventWriters;
    LinuxHidPlatformOptions options;
    options.sysfsRoot = dir.Path();
    options.nodes = nodes;
    options.strings = strings;
    // The messages come from a socket pair, not from netlink, so there is no kernel sender to
    // check.
    options.checkUeventSender = false;
    options.openUeventSocket = [&] {
        auto [reader, writer] = test::SeqpacketPair();
        std::lock_guard lock(ueventMutex);
        ueventWriters.push_back(std::move(writer));
        return std::move(reader);
    };
    auto sendUevent = [&](const std::string& action) {
        const std::string m = test::Uevent(action, vendorDevpath, "hidraw");
        std::lock_guard lock(ueventMutex);
        // One writer means the uevent socket was opened exactly once, before the unplug is
        // announced, and is still the same one at the replug.
        ASSERT_EQ(ueventWriters.size(), 1u);
        ASSERT_EQ(::write(ueventWriters[0].Get(), m.data(), m.size()), static_cast<ssize_t>(m.size()));
    };
    auto feedPen = [&](std::uint16_t x, std::uint16_t y) {
        std::vector<std::uint8_t> report(16, 0);
        report[0] = 0x02, report[1] = 0xA0;
        report[2] = x & 0xFF, report[3] = x >> 8, report[4] = y & 0xFF, report[5] = y >> 8;
        ASSERT_EQ(::write(nodes->Peer(kVendorNode), report.data(), report.size()), 16);
    };
    // Searches everything received so far, so each phase must feed a position not used before;
    // otherwise an event from before the unplug would pass for a new one.
    auto waitForPenAt = [&](int x, int y) {
        return g_observed->WaitFor([&] {
            for (const auto& e : g_observed->events)
                if (e.kind == Pen && e.x == x && e.y == y)
                    return true;
            return false;
        });
    };
    const std::vector<std::uint8_t> startCommand = { 0x02, 0xB0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

    Observed observed;
    g_observed = &observed;
    auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>(options));
    TabletSession session(link);
    observed.session = &session;
    link->RegisterDataListener(OnData);

    // Start: the vendor interface is found among its siblings and the keypad, opened,
    // told to start, read from; the identity comes from its strings and path.
    ASSERT_EQ(session.Start(), 0);
    EXPECT_EQ(link->TabletDevicePath(), "/dev/hidraw11#vid_6c1e&pid_0001&mi_02");
    EXPECT_EQ(ReadCommand(nodes->Peer(kVendorNode)), startCommand);
    TabletIdentity identity;
    ASSERT_EQ(session.ReadIdentity(&identity), 0);
    EXPECT_STREQ(identity.productName, "Tavik Pad");
    EXPECT_STREQ(identity.vendorIdText, "6c1e");
    EXPECT_STREQ(identity.productIdText, "0001");
    EXPECT_EQ(identity.maxX, 45720);
    EXPECT_EQ(identity.maxY, 29210);
    EXPECT_EQ(identity.maxPressure, 2047);
    feedPen(0x1234, 0x0567);
    EXPECT_TRUE(waitForPenAt(0x1234, 0x0567));

    HotPlugWatcher watcher(link);
    ASSERT_TRUE(watcher.Start());
    link->RegisterConnectionListener(OnConnection);

    // Unplug: the node hangs up under the reader, the node leaves sysfs, the kernel says so.
    nodes->ClosePeer(kVendorNode);
    // The link goes before the uevent is sent, so a handler that looks at sysfs then finds the
    // node already gone.
    std::filesystem::remove(dir.Path() / "class/hidraw/hidraw11");
    sendUevent("remove");
    ASSERT_TRUE(observed.WaitFor([&] { return observed.connectionCodes.size() == 1; }));
    EXPECT_EQ(observed.connectionCodes[0], 0);
    EXPECT_FALSE(link->IsTabletOpen());

    // Replug: the node comes back and the session starts again on it.
    sysfs.AddUsbHidraw("2", 2, "0003:6C1E:0001.0003", kVendorNode);
    sendUevent("add");
    ASSERT_TRUE(observed.WaitFor([&] { return observed.startResults.size() == 1; }));
    EXPECT_EQ(observed.connectionCodes, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(observed.startResults[0], 0);
    EXPECT_TRUE(link->IsTabletOpen());
    EXPECT_EQ(ReadCommand(nodes->Peer(kVendorNode)), startCommand);
    feedPen(0x0222, 0x0333);
    EXPECT_TRUE(waitForPenAt(0x0222, 0x0333));

    // Shutdown comes first so that no late connection callback starts the session again after Stop
    // or meets a null g_observed.
    watcher.Shutdown();
    session.Stop();
    g_observed = nullptr;
}

// Without udevd the kernel announces a node before udev made it the operator's:
// the first opens fail, and the session must still end up open, saying nothing
// about permissions. When the node never clears up, the permission line comes.
TEST(LinuxSessionEndToEnd, ArrivingNodeOpensOnceUdevGrantsAccess)
{
    for (const bool clearsUp : { true, false }) {
        test::TempDir dir;
        test::FakeSysfs sysfs(dir.Path());
        sysfs.AddUsbDevice("2", "6c1e", "0001", "0100", 5);
        const std::string devpath = sysfs.AddUsbHidraw("2", 2, "0003:6C1E:0001.0003", kVendorNode);
        auto nodes = std::make_shared<test::SocketNodes>();
        test::SocketNodes::Node node { { 0x6C1E, 0x0001, 0 }, test::TabletDescriptor(), EACCES };
        nodes->SetNode(kVendorNode, node);

        auto [ueventReader, ueventWriter] = test::SeqpacketPair();
        std::ostringstream diagnostics;
        LinuxHidPlatformOptions options;
        options.sysfsRoot = dir.Path();
        options.nodes = nodes;
        options.strings = std::make_shared<test::TableStrings>();
        options.checkUeventSender = false;
        // Long patience keeps a slow machine from giving up before access is granted; 300 ms in
        // steps of 10 ms keeps the hopeless case short.
        options.arrivalOpenPatience = std::chrono::milliseconds(clearsUp ? 20000 : 300);
        options.arrivalOpenInterval = std::chrono::milliseconds(10);
        // Moves the only reader out, so this serves a single opening.
        options.openUeventSocket = [&reader = ueventReader] { return std::move(reader); };
        options.diagnostics = &diagnostics;

        Observed observed;
        g_observed = &observed;
        auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>(options));
        TabletSession session(link);
        observed.session = &session;
        HotPlugWatcher watcher(link);
        ASSERT_TRUE(watcher.Start());
        link->RegisterConnectionListener(OnConnection);

        const std::string add = test::Uevent("add", devpath, "hidraw");
        ASSERT_EQ(::write(ueventWriter.Get(), add.data(), add.size()), static_cast<ssize_t>(add.size()));
        if (clearsUp) {
            // Three attempts prove that the open was retried while access was still refused; only
            // then does the node clear up. SetNode replaces the entry but leaves the attempt count
            // alone.
            ASSERT_TRUE(nodes->WaitForOpenAttempts(kVendorNode, 3));
            node.openError = 0;
            nodes->SetNode(kVendorNode, node);
        }
        ASSERT_TRUE(observed.WaitFor([&] { return observed.startResults.size() == 1; }));
        EXPECT_EQ(link->IsTabletOpen(), clearsUp);
        EXPECT_EQ(observed.startResults[0] == 0, clearsUp);
        EXPECT_EQ(diagnostics.str().find("no permission") != std::string::npos, !clearsUp) << diagnostics.str();

        watcher.Shutdown();
        session.Stop();
        g_observed = nullptr;
    }
}

} // namespace
} // namespace tavik
