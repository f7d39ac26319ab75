#pragma once
// Which present interface a session opens.

#include "link/platform/HidPlatform.h"

#include <string>

namespace tavik {

// The tablet a session would open: the vendor interface's path, else the first
// pen interface's; empty when there is neither.
std::string FindAnyTabletPath(HidPlatform& platform);

} // namespace tavik
