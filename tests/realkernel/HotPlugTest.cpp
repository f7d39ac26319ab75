// Unplugging and plugging the emulated tablet again and again while the link runs,
// with udevd and the project's rule in the VM: each arrival is opened after the
// rule ran, each life's reports arrive whole and once, and nothing is left behind.
#include "link/recording/HidRecording.h"
#include "link/session/HotPlugWatcher.h"
#include "link/session/TabletSession.h"
#include "tests/realkernel/VendorTablet.h"

namespace tavik::vmtest {
namespace {

// udevd runs the machine's whole rule set on an emulated CPU shared with the
// tests: its events may take a while on a busy machine.
constexpr auto kUdevPatience = 60s;

class HotPlugTest : public RealKernelTest { };

TEST_F(HotPlugTest, UnplugAndReplugWhileRunningLeavesNothingBehind)
{
    constexpr int kCycles = 4;
    std::ifstream in(Data("qc/good.hid"));
    HidRecording unit;
    HidRecordingError error;
    ASSERT_TRUE(ReadHidRecording(in, unit, error));

    auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>());
    TabletSession session(link);
    std::mutex mutex;
    std::vector<std::vector<std::vector<std::uint8_t>>> lives; // each plugged-in life's reports
    std::vector<int> changes, startResults;
    link->RawHook().Set([&](const std::uint8_t* report, std::int32_t length) {
        std::lock_guard lock(mutex);
        lives.back().emplace_back(report, report + length);
        return 0;
    });
    link->RegisterConnectionListener(1, [&](ConnectionRecord record) {
        if (record.change == 0) {
            session.Stop();
        } else {
            {
                std::lock_guard lock(mutex);
                lives.emplace_back();
            }
            const int started = session.Start();
            std::lock_guard lock(mutex);
            startResults.push_back(started);
        }
        std::lock_guard lock(mutex);
        changes.push_back(record.change);
        return 0;
    });
    const auto locked = [&](auto f) {
        return [&, f] {
            std::lock_guard lock(mutex);
            return f();
        };
    };
    // As the main window runs: the watcher first, and the tablet plugged in after,
    // so the session starts on udev's arrival, after the rule ran.
    HotPlugWatcher watcher(link);
    ASSERT_TRUE(watcher.Start());
    Emulator tablet(VendorTabletArgs());
    ASSERT_TRUE(WaitUntil(locked([&] { return startResults.size() == 1; }), kUdevPatience)) << tablet.Log();
    ASSERT_TRUE(WaitUntil(locked([&] { return lives.back().size() >= 20; })));
    const std::size_t fds = OpenFdCount();
    const std::size_t threads = ThreadCount();

    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        tablet.Send("unplug");
        ASSERT_TRUE(
            WaitUntil(locked([&] { return changes.size() == static_cast<std::size_t>(2 * cycle); }), kUdevPatience));
        EXPECT_FALSE(link->IsTabletOpen()) << locked([&] { return ::testing::PrintToString(changes); })();
        tablet.Send("plug");
        ASSERT_TRUE(WaitUntil(
            locked([&] { return startResults.size() == static_cast<std::size_t>(cycle + 1); }), kUdevPatience));
        ASSERT_TRUE(tablet.WaitLine("started 2", static_cast<std::size_t>(cycle + 1))) << tablet.Log();
        ASSERT_TRUE(WaitUntil(locked([&] { return lives.back().size() >= 20; })));
        std::lock_guard lock(mutex);
        EXPECT_EQ(startResults.back(), 0) << ::testing::PrintToString(changes);
        EXPECT_EQ(changes[changes.size() - 2], 0);
        EXPECT_EQ(changes.back(), 1);
    }
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(lives.size(), static_cast<std::size_t>(kCycles + 1));
        EXPECT_EQ(changes.size(), static_cast<std::size_t>(2 * kCycles + 1)) << ::testing::PrintToString(changes);
        EXPECT_EQ(startResults, std::vector<int>(kCycles + 1, 0));
        // A plugged-in unit starts its stream from the top: every life holds the
        // unit's first reports in order, none lost, none doubled.
        for (std::size_t life = 0; life < lives.size(); ++life)
            for (std::size_t i = 0; i < lives[life].size() && i < unit.reports.size(); ++i) {
                auto expected = unit.reports[i].bytes;
                expected.resize(lives[life][i].size(), 0);
                ASSERT_EQ(lives[life][i], expected) << "life " << life << " report " << i;
            }
    }
    // The session of the last arrival holds what the first one held: no descriptor
    // or thread of an earlier life is left.
    EXPECT_TRUE(WaitUntil([&] { return OpenFdCount() == fds && ThreadCount() == threads; }, 5s))
        << "descriptors " << fds << " -> " << OpenFdCount() << ", threads " << threads << " -> " << ThreadCount();

    watcher.Shutdown();
    session.Stop();
    link->RawHook().Set(nullptr);
}

} // namespace
} // namespace tavik::vmtest
