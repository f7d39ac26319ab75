/*
 * Turns what a WinHidSystem reports into the platform's interfaces, devices and hot-plug notices.
 * Paths from enumeration and from notices pass through the same normalization, so the two can be
 * compared as plain strings. The system's watch starts with the first monitor and is shared by
 * later ones.
 */
#include "link/platform/windows/WindowsHidPlatform.h"

#include "link/platform/windows/WindowsHidDevice.h"
#include "link/text/AsciiCase.h"

#include <algorithm>
#include <iostream>

namespace tavik {

namespace {

std::string AsciiLower(std::string text)
{
    // Only A to Z change, so the bytes of multi-byte UTF-8 characters stay intact.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string NormalizedInterfacePath(const std::string& path)
{
    return AsciiLower(path);
}

int InterfaceNumberOfPath(const std::string& path)
{
    const std::string lower = AsciiLower(path);
    const auto at = lower.find("&mi_");
    // Both digits after the four-character marker must be there.
    if (at == std::string::npos || at + 6 > lower.size())
        return 0;
    int number = 0;
    for (std::size_t i = at + 4; i < at + 6; ++i) {
        const char c = lower[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return 0;
        // The digits are hexadecimal: "&mi_1a" gives 1 * 16 + 10 = 26.
        number = number * 16 + digit;
    }
    return number;
}

WindowsHidPlatform::WindowsHidPlatform(WindowsHidPlatformOptions options)
    : options_(std::move(options))
{
    if (!options_.diagnostics)
        options_.diagnostics = &std::cerr;
}

std::vector<HidInterfaceInfo> WindowsHidPlatform::EnumerateInterfaces()
{
    std::vector<HidInterfaceInfo> result;
    for (auto& entry : options_.system->PresentInterfaces()) {
        // An interface whose device states no hardware id cannot be told apart; it is left out.
        if (entry.path.empty() || entry.hardwareIds.empty())
            continue;
        // The first hardware id is the most specific one.
        result.push_back({ ToUpperAscii(entry.hardwareIds.front()), NormalizedInterfacePath(entry.path) });
    }
    // Sorting by path makes the result independent of the order in which the system lists
    // interfaces.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return result;
}

std::unique_ptr<HidDevice> WindowsHidPlatform::Open(const std::string& path)
{
    WinOpenError error = WinOpenError::None;
    auto file = options_.system->Open(path, error);
    if (!file)
        return nullptr;
    HidAttributes attributes;
    HidCaps caps;
    // Returning here destroys `file`, so a half-identified interface does not stay open.
    if (!file->Attributes(attributes) || !file->Caps(caps))
        return nullptr;
    HidDeviceNames names;
    // The results are ignored on purpose: a device without these strings can still be opened.
    file->ProductString(names.name);
    file->SerialString(names.uniq);
    names.bus = 3;
    // The hidraw form recordings carry; Windows has no such path, so it names the interface only.
    names.physicalPath = "usb-windows/input" + std::to_string(InterfaceNumberOfPath(path));
    return std::make_unique<WindowsHidDevice>(std::move(file), attributes, caps, std::move(names));
}

std::unique_ptr<HotPlugMonitor> WindowsHidPlatform::OpenHotPlugMonitor()
{
    // The monitor is opened before the watch starts, so it is there for the first notice.
    auto monitor = monitors_.Open();
    std::lock_guard lock(mutex_);
    // After a failure watchReported_ stays set, so later monitors neither try again nor repeat the
    // message.
    if (!watch_ && !watchReported_) {
        std::string error;
        // The callback uses monitors_ through `this`. watch_ is declared after monitors_ and so is
        // destroyed first, which ends the notices while monitors_ still exists. The callback does
        // not take mutex_, which is held during this call.
        watch_ = options_.system->WatchInterfaces(
            [this](const HotPlugNotice& notice) {
                HotPlugNotice normalized = notice;
                normalized.path = NormalizedInterfacePath(notice.path);
                monitors_.Deliver(normalized);
            },
            error);
        if (!watch_) {
            watchReported_ = true;
            *options_.diagnostics << "tavik: cannot listen for device events (" << error
                                  << "); plugging the tablet in or out needs a restart" << std::endl;
        }
    }
    return monitor;
}

std::string WindowsHidPlatform::PrepareReaderThread()
{
    return options_.prepareReaderThread ? options_.prepareReaderThread() : std::string();
}

} // namespace tavik
