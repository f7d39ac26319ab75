#pragma once
// The report descriptor of an open HID interface, rebuilt from the HID class library's
// parsed form (RebuiltDescriptor.h): Windows gives programs no way to read the descriptor
// itself. Windows only.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace tavik {

// False when the library cannot describe the interface or it has no input values or switches.
bool ProbeReportDescriptor(HANDLE handle, std::vector<std::uint8_t>& descriptor);

} // namespace tavik
