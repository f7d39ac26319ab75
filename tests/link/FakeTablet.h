/*
 * Builds an in-memory tablet for session tests: a fake platform with one interface added and a
 * link created on that platform. A test raises plug notices on the platform, works through the
 * link and can reach the device state behind both.
 */
#pragma once
// A fake platform holding one tablet vendor interface, for session tests.

#include "link/platform/fake/FakeHidPlatform.h"
#include "link/session/TabletLink.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik::test {

inline const std::string kFakeTabletId = "HID\\VID_6C1E&PID_0120&REV_0100&MI_02";
inline const std::string kFakeTabletPath = "fake/hid#vid_6c1e&pid_0120&mi_02#1";

struct FakeTablet {
    std::shared_ptr<FakeHidPlatform> platform = std::make_shared<FakeHidPlatform>();
    std::shared_ptr<FakeDeviceState> device = platform->AddInterface(kFakeTabletId, kFakeTabletPath);
    std::shared_ptr<TabletLink> link = TabletLink::Create(platform);
};

// A pen report of the default 12-byte layout.
inline std::vector<std::uint8_t> PenReport(std::uint8_t status, int x, int y, int pressure = 0)
{
    // Coordinates are split over three bytes, the top one far from the rest: x = 70000 (0x11170)
    // gives 0x70, 0x11 in bytes 2 and 3 and 0x01 in byte 10. Pressure keeps 13 bits, so 8192 would
    // wrap to 0.
    return { 0x02, status, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
        static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(pressure),
        static_cast<std::uint8_t>((pressure >> 8) & 0x1F), 0, 0, static_cast<std::uint8_t>(x >> 16),
        static_cast<std::uint8_t>(y >> 16) };
}

} // namespace tavik::test
