#pragma once
// Turns one kernel uevent message ("add@/devices/...\0ACTION=add\0DEVPATH=...\0
// SUBSYSTEM=hidraw\0...") into a hot-plug notice for a hidraw node. On removal the
// device path is all that is left of the device, so the interface path is built
// from it alone, exactly as enumeration builds it.

#include "link/platform/HidPlatform.h"

#include <optional>
#include <span>

namespace tavik {

// nullopt for anything but a well-formed hidraw add or remove, in the kernel's
// form or udev's (a "libudev" header before the same properties). Reads only `message`.
std::optional<HotPlugNotice> ParseUevent(std::span<const char> message);

// Whether the message carries udev's header.
bool IsUdevMessage(std::span<const char> message);

} // namespace tavik
