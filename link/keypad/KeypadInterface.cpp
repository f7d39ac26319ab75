/*
 * Recognises the keypad by parts of its hardware id, finds and opens it through the platform, and
 * sends the report that starts it. Opening comes first, because it fills in the capabilities from
 * which the start report takes its length.
 */
#include "link/keypad/KeypadInterface.h"

#include "link/text/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tavik {

namespace {
constexpr int kStartWriteBoundMs = 2000;
}

bool IsKeypadText(std::string_view text)
{
    const std::string upper = ToUpperAscii(text);
    for (std::string_view part : { "VID_6C1E", "PID_0201", "MI_01" }) {
        const auto at = upper.find(part);
        if (at == std::string::npos || at == 0)
            return false;
    }
    return true;
}

std::string FindKeypadPath(HidPlatform& platform)
{
    for (const HidInterfaceInfo& info : platform.EnumerateInterfaces())
        if (IsKeypadText(info.hardwareId))
            return info.path;
    return {};
}

std::unique_ptr<KeypadInterface> OpenKeypad(HidPlatform& platform, const std::string& path)
{
    auto keypad = std::make_unique<KeypadInterface>();
    keypad->path = path;
    keypad->handle = platform.Open(path);
    // The order matters: the handle is tested before it is used, and a failure at any step drops
    // the half-filled keypad.
    if (!keypad->handle || !keypad->handle->GetAttributes(keypad->attributes) || !keypad->handle->GetCaps(keypad->caps))
        return nullptr;
    return keypad;
}

bool SendKeypadStart(KeypadInterface& keypad)
{
    constexpr std::array<std::uint8_t, 3> start { 0x03, 0x01, 0x02 };
    std::vector<std::uint8_t> report(keypad.caps.outputReportByteLength, 0);
    // An output length below 3 shortens the start bytes instead of writing past the buffer.
    std::copy_n(start.begin(), std::min(report.size(), start.size()), report.begin());
    if (keypad.handle->Write(report, kStartWriteBoundMs) == IoStatus::Ok)
        return true;
    keypad.handle->CancelIo();
    return false;
}

} // namespace tavik
