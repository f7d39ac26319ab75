/*
 * Puts the Windows backend together: the HID platform gets the real Win32 system and a hook that
 * raises the priority of the thread calling it.
 */
#include "link/platform/windows/WindowsBackend.h"

#include "link/platform/windows/SendInputPointerInjector.h"
#include "link/platform/windows/Win32HidSystem.h"
#include "link/platform/windows/WindowsHidPlatform.h"

#include <windows.h>

namespace tavik {

std::shared_ptr<HidPlatform> CreateWindowsHidPlatform()
{
    WindowsHidPlatformOptions options;
    options.system = std::make_shared<Win32HidSystem>();
    options.prepareReaderThread = [] { return RaiseWindowsReaderPriority(); };
    return std::make_shared<WindowsHidPlatform>(std::move(options));
}

std::unique_ptr<PointerInjector> CreateWindowsPointerInjector()
{
    return std::make_unique<SendInputPointerInjector>();
}

std::string RaiseWindowsReaderPriority()
{
    // Tries the strongest level first and falls back one step at a time. A refusal is not an
    // error; the returned text tells which level holds.
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL))
        return "time-critical thread priority";
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST))
        return "highest thread priority";
    return "normal thread priority";
}

} // namespace tavik
