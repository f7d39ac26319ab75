#pragma once
// Hardware ids of the HID interfaces present in the machine, as the side tools
// show and match them.

#include "link/platform/HidPlatform.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// ASCII upper case; other bytes (UTF-8 sequences among them) are kept.
std::string ToUpperAscii(std::string_view text);

// The first hardware id of every present HID interface, upper-cased, in
// enumeration order; interfaces without an id are skipped.
std::vector<std::string> ListHidHardwareIds(HidPlatform& platform);

} // namespace tavik
