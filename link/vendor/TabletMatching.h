#pragma once
// Which HID interface is the tablet's vendor interface.

#include "link/platform/HidPlatform.h"

#include <string>
#include <string_view>

namespace tavik {

// A first hardware id names the tablet when, upper-cased, it holds "VID_6C1E"
// (or "VID_5543" when that is absent) and "MI_02", each after its first character.
bool MatchesTabletHardwareId(std::string_view hardwareId);

// A hot-plug interface path names the tablet's vendor interface when,
// upper-cased, it holds "VID_6C1E" (or "VID_5543") and "MI_02". A removal
// additionally needs "MI_02" after the first character.
bool MatchesTabletArrivalPath(std::string_view path);
bool MatchesTabletRemovalPath(std::string_view path);

// Whether a path or hardware id carries the tablet's vendor id (any interface).
bool HasTabletVendorId(std::string_view pathOrId);

// The interface path of the first present interface whose hardware id matches,
// or empty. Only that first match is considered, even when its path is unknown.
std::string FindTabletPath(HidPlatform& platform);

} // namespace tavik
