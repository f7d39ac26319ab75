#pragma once
// A HID platform with nothing attached: no interfaces, and a hot-plug monitor
// that only ever wakes. Used when no backend is available, so the window still
// starts and shows an empty device display.

#include "link/platform/HidPlatform.h"
#include "link/platform/QueuedHotPlugMonitor.h"

namespace tavik {

class NoTabletPlatform final : public HidPlatform {
public:
    std::vector<HidInterfaceInfo> EnumerateInterfaces() override { return {}; }
    std::unique_ptr<HidDevice> Open(const std::string&) override { return nullptr; }
    // Nothing is ever delivered to it, so its owner only wakes on Wake().
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override { return std::make_unique<QueuedHotPlugMonitor>(); }
};

} // namespace tavik
