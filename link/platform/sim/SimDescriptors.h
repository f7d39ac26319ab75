#pragma once
// Report descriptors of the simulated devices, matching the reports they send
// and accept, so tools that read descriptors see a plausible device.

#include <cstdint>
#include <vector>

namespace tavik {

// A vendor-defined (usage page 0xFF00) application collection with one input
// report and one output report; lengths include the report-id byte.
std::vector<std::uint8_t> SimVendorDescriptor(
    std::uint8_t inputId, std::uint16_t inputLength, std::uint8_t outputId, std::uint16_t outputLength);

// A digitizer pen (report id 1, 10 bytes): tip, barrel, eraser, invert and
// in-range bits, X, Y, tip pressure, X and Y tilt. The tablet's standard
// interfaces declare it; they never report.
std::vector<std::uint8_t> SimPenDescriptor();

// The standards-based simulated pen tablet's descriptor: the same report as
// SimPenDescriptor (id 1, 10 bytes) with X 0..50800 over 254 mm, Y 0..30480
// over 152.4 mm, pressure 0..8191 and tilt -60..60 degrees.
std::vector<std::uint8_t> SimStandardPenDescriptor();

} // namespace tavik
