#pragma once
// The HID platform on Windows: interfaces of the HID device-interface class
// from SetupAPI, opened shared for overlapped reading and writing, identity
// from the HID class library, hot-plug from device-interface notifications.
// Every Win32 call goes through a WinHidSystem, so tests run it on a fake one.

#include "link/platform/HidPlatform.h"
#include "link/platform/QueuedHotPlugMonitor.h"
#include "link/platform/windows/WinHidSystem.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>

namespace tavik {

struct WindowsHidPlatformOptions {
    std::shared_ptr<WinHidSystem> system; // required
    std::ostream* diagnostics = nullptr; // default: std::cerr
    // What a reader thread asks the system for; default: nothing.
    std::function<std::string()> prepareReaderThread;
};

class WindowsHidPlatform final : public HidPlatform {
public:
    explicit WindowsHidPlatform(WindowsHidPlatformOptions options);

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;
    std::string PrepareReaderThread() override;

private:
    WindowsHidPlatformOptions options_;
    std::mutex mutex_;
    HotPlugMonitorSet monitors_;
    std::shared_ptr<void> watch_; // the system's notifications, from the first monitor on
    bool watchReported_ = false;
};

// The form every path takes on this platform: Windows compares interface paths
// without regard to case, and notifications spell them differently from SetupAPI.
std::string NormalizedInterfacePath(const std::string& path);

// The USB interface number of a path ("...&mi_02#..." is 2); 0 when it names none.
int InterfaceNumberOfPath(const std::string& path);

} // namespace tavik
