#pragma once
// What the backend choice takes from the Windows backend: the HID platform on
// the real Win32 calls, the pointer injector and the reader's scheduling.
// Windows only.

#include "link/platform/HidPlatform.h"
#include "link/platform/PointerInjector.h"

#include <memory>
#include <string>

namespace tavik {

std::shared_ptr<HidPlatform> CreateWindowsHidPlatform();

// SendInput needs no permission; it reaches the windows of the user's own session.
std::unique_ptr<PointerInjector> CreateWindowsPointerInjector();

// Raises the calling thread's priority for prompt reads; says what it got.
std::string RaiseWindowsReaderPriority();

} // namespace tavik
