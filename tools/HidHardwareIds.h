#pragma once
// Hardware ids of the HID interfaces present in the machine, as the side tools
// show and match them.

#include "link/platform/HidPlatform.h"
#include "link/text/AsciiCase.h"

#include <string>
#include <vector>

namespace tavik {

// The first hardware id of every present HID interface, upper-cased, in
// enumeration order; interfaces without an id are skipped.
std::vector<std::string> ListHidHardwareIds(HidPlatform& platform);

} // namespace tavik
