// The Windows backend on the real Win32 calls. Under Wine there is no HID
// device: enumeration is empty, opening fails cleanly, hot-plug listens and
// stops promptly. On a Windows machine the same tests run with whatever is plugged in.
#include "link/platform/windows/SendInputPointerInjector.h"
#include "link/platform/windows/Win32HidSystem.h"
#include "link/platform/windows/Win32ScreenMetrics.h"
#include "link/platform/windows/WindowsBackend.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Win32Backend, EnumeratesWithoutCrashingAndEveryEntryCanBeNamed)
{
    const auto platform = CreateWindowsHidPlatform();
    for (int round = 0; round < 3; ++round) {
        for (const auto& info : platform->EnumerateInterfaces()) {
            EXPECT_FALSE(info.path.empty());
            EXPECT_EQ(info.hardwareId.rfind("HID\\", 0), 0u) << info.hardwareId;
        }
    }
}

TEST(Win32Backend, OpeningAMissingInterfaceFailsAsNotFound)
{
    Win32HidSystem system;
    WinOpenError error = WinOpenError::None;
    EXPECT_EQ(
        system.Open(R"(\\?\hid#vid_6c1e&pid_0201&mi_02#0#{4d1e55b2-f16f-11cf-88cb-001111000030})", error), nullptr);
    EXPECT_NE(error, WinOpenError::None);
    EXPECT_EQ(system.Open("", error), nullptr);
    EXPECT_EQ(CreateWindowsHidPlatform()->Open("not a path"), nullptr);
}

TEST(Win32Backend, HotPlugMonitorListensAndStopsPromptly)
{
    const auto started = Clock::now();
    {
        const auto platform = CreateWindowsHidPlatform();
        auto monitor = platform->OpenHotPlugMonitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_FALSE(monitor->WaitNoticeFor(std::chrono::milliseconds(50)).has_value());
        monitor->Wake();
        EXPECT_FALSE(monitor->WaitNotice().has_value());
    } // the notifier's window closes and its thread ends here
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
}

TEST(Win32Backend, ScreenMetricsPlaceThePrimaryScreenOnTheDesktop)
{
    const Win32ScreenMetrics metrics;
    const ScreenLayout layout = metrics.Layout();
    EXPECT_GT(layout.primary.width, 0);
    EXPECT_GT(layout.primary.height, 0);
    EXPECT_LE(layout.desktop.x, 0);
    EXPECT_LE(layout.desktop.y, 0);
    EXPECT_GE(layout.desktop.x + layout.desktop.width, layout.primary.width);
    EXPECT_GE(layout.desktop.y + layout.desktop.height, layout.primary.height);
}

TEST(Win32Backend, ReaderPriorityIsAskedFor)
{
    EXPECT_FALSE(RaiseWindowsReaderPriority().empty());
}

} // namespace
} // namespace tavik
