/*
 * Runs a message-only window on its own thread and turns the system's HID arrival and removal
 * messages into HotPlugNotice calls. Start launches Run and blocks on an event until the window is
 * registered or setup has failed. From then on NotifierProc passes each device change to
 * OnDeviceChange, which checks it and calls the sink on the message thread. The destructor posts
 * WM_CLOSE, which ends the message loop, and joins the thread.
 */
#include "link/platform/windows/Win32DeviceNotifier.h"

#include "link/platform/windows/Win32Text.h"

#include <windows.h>
// After windows.h, which they need.
#include <dbt.h>
// The HID class library's header declares C functions without saying so.
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>
#include <cwchar>

namespace tavik {

namespace {

constexpr wchar_t kWindowClass[] = L"TavikDeviceNotifier";

LRESULT CALLBACK NotifierProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE) {
        // The user data is null until Run stores the object, so messages that arrive during window
        // creation are ignored.
        if (auto* notifier = reinterpret_cast<Win32DeviceNotifier*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            notifier->OnDeviceChange(wParam, reinterpret_cast<const void*>(lParam));
        return TRUE;
    }
    // Only the thread that created a window may destroy it, so the destructor posts this message
    // instead. DestroyWindow then sends WM_DESTROY, whose quit message ends the loop in Run.
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Must be called before another Windows call can replace the last error.
std::string LastErrorText(const char* what)
{
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

Win32DeviceNotifier::Win32DeviceNotifier(WinHidSystem::NoticeSink deliver)
    : deliver_(std::move(deliver))
{
}

std::shared_ptr<Win32DeviceNotifier> Win32DeviceNotifier::Start(WinHidSystem::NoticeSink deliver, std::string& error)
{
    // The constructor is private, so make_shared could not reach it.
    std::shared_ptr<Win32DeviceNotifier> notifier(new Win32DeviceNotifier(std::move(deliver)));
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!started) {
        error = LastErrorText("CreateEvent");
        return nullptr;
    }
    bool ok = false;
    notifier->thread_ = std::thread([&, raw = notifier.get()] { raw->Run(error, ok, started); });
    // The thread holds references to this function's locals and to error; the wait keeps them
    // alive and makes ok ready to read.
    WaitForSingleObject(started, INFINITE);
    CloseHandle(started);
    // Run has returned or is about to, so the join is short, and error already holds the reason.
    if (!ok) {
        notifier->thread_.join();
        return nullptr;
    }
    return notifier;
}

void Win32DeviceNotifier::Run(std::string& error, bool& started, void* startedEvent)
{
    // Everything up to SetEvent runs while Start waits, so error and started are still there.
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NotifierProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // The class is registered for the whole process, so a later notifier finds it there and uses
    // it.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = LastErrorText("RegisterClassEx");
        SetEvent(startedEvent);
        return;
    }
    HWND window
        = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        error = LastErrorText("CreateWindowEx");
        SetEvent(startedEvent);
        return;
    }
    // Set before the registration so that the first notification already finds its object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DEV_BROADCAST_DEVICEINTERFACE_W filter {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    HDEVNOTIFY registration = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!registration) {
        error = LastErrorText("RegisterDeviceNotification");
        DestroyWindow(window);
        SetEvent(startedEvent);
        return;
    }
    // Stored before SetEvent, so window_ is visible to the thread that called Start once its wait
    // ends.
    window_ = window;
    started = true;
    SetEvent(startedEvent);

    MSG message;
    // GetMessage returns 0 for the quit message and -1 on error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnregisterDeviceNotification(registration);
}

// Must not run on the message thread, for instance from within the sink: a thread cannot join
// itself. After a failed start window_ is null and nothing is posted.
Win32DeviceNotifier::~Win32DeviceNotifier()
{
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
    if (thread_.joinable())
        thread_.join();
}

void Win32DeviceNotifier::OnDeviceChange(unsigned long long event, const void* header)
{
    if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) || header == nullptr)
        return;
    const auto* broadcast = static_cast<const DEV_BROADCAST_HDR*>(header);
    // Other device types have a different layout after the common header. The size check also
    // keeps the subtraction for room from wrapping below zero.
    if (broadcast->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE
        || broadcast->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
        return;
    const auto* device = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    // The name ends at its NUL or at the end of the structure, whichever comes first.
    const std::size_t room
        = (broadcast->dbch_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < room && device->dbcc_name[length] != L'\0')
        ++length;
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    HotPlugNotice notice;
    notice.change = event == DBT_DEVICEARRIVAL ? HotPlugChange::Arrival : HotPlugChange::Removal;
    notice.hidInterface = IsEqualGUID(device->dbcc_classguid, hidClass) != 0;
    notice.path = Utf8FromWide(device->dbcc_name, length);
    // The sink runs on the message thread, so further notices wait until it returns.
    deliver_(notice);
}

} // namespace tavik
