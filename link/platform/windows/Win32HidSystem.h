#pragma once
// The real WinHidSystem: SetupAPI for the present HID interfaces and their
// hardware ids, Win32HidFile to open them, Win32DeviceNotifier for hot-plug.
// Windows only.

#include "link/platform/windows/WinHidSystem.h"

namespace tavik {

class Win32HidSystem final : public WinHidSystem {
public:
    std::vector<WinHidInterface> PresentInterfaces() override;
    std::unique_ptr<WinHidFile> Open(const std::string& path, WinOpenError& error) override;
    std::shared_ptr<void> WatchInterfaces(NoticeSink deliver, std::string& error) override;
};

} // namespace tavik
