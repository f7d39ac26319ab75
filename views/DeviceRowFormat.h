#pragma once
// Texts of the device information rows.

#include <cstdint>
#include <string>

namespace tavik {

// Maximum pressure row: decimal right-aligned in six, three spaces, 0X and at
// least four capital hexadecimal digits ("  8191   0X1FFF").
std::string FormatMaxPressureText(std::int32_t value);

// Maximum X and Y rows: the same with two spaces ("     0  0X0000").
std::string FormatMaxCoordinateText(std::int32_t value);

// The integer a row text starts with, as the C library reads it: optional
// blanks and sign, then digits; 0 when there are none ("NULL" reads as 0).
std::int32_t LeadingInteger(const std::string& text);

} // namespace tavik
