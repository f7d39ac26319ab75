#pragma once
// Hot-plug on Windows: a thread of its own with a message-only window that is
// registered for the HID class's device-interface notifications and turns each
// WM_DEVICECHANGE arrival or removal into a notice. Windows only.

#include "link/platform/windows/WinHidSystem.h"

#include <memory>
#include <string>
#include <thread>

struct HWND__;

namespace tavik {

class Win32DeviceNotifier {
public:
    // Null with the reason when the window or the registration fails.
    static std::shared_ptr<Win32DeviceNotifier> Start(WinHidSystem::NoticeSink deliver, std::string& error);
    ~Win32DeviceNotifier(); // closes the window and joins the thread
    Win32DeviceNotifier(const Win32DeviceNotifier&) = delete;
    Win32DeviceNotifier& operator=(const Win32DeviceNotifier&) = delete;

    // The window procedure's way in (the message thread only).
    void OnDeviceChange(unsigned long long event, const void* header);

private:
    explicit Win32DeviceNotifier(WinHidSystem::NoticeSink deliver);
    void Run(std::string& error, bool& started, void* startedEvent);

    WinHidSystem::NoticeSink deliver_;
    HWND__* window_ = nullptr; // owned by the message thread
    std::thread thread_;
};

} // namespace tavik
