#pragma once
// The companion keypad: how it is recognised, found, opened and started.

#include "link/platform/HidPlatform.h"

#include <memory>
#include <string>
#include <string_view>

namespace tavik {

// The open keypad, owned by the keypad session.
struct KeypadInterface {
    std::string path;
    std::shared_ptr<HidDevice> handle; // shared with the keypad reader while it runs
    HidAttributes attributes;
    HidCaps caps;
};

// A hardware id or interface path names the keypad when, upper-cased, it holds
// "VID_6C1E", "PID_0201" and "MI_01", none of them at its very start.
bool IsKeypadText(std::string_view text);

// The path of the first present keypad interface, or an empty string.
std::string FindKeypadPath(HidPlatform& platform);

// Opens the keypad and reads its attributes and capabilities; null if any fails.
std::unique_ptr<KeypadInterface> OpenKeypad(HidPlatform& platform, const std::string& path);

// Writes the start report 03 01 02 (padded to the output report length) and
// waits up to 2000 ms; whether the write completed in time.
bool SendKeypadStart(KeypadInterface& keypad);

} // namespace tavik
