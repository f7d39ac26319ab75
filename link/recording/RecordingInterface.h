#pragma once
// Which recorded devices are the tester's own vendor interface, so the vendor
// report decoder applies to them.

#include "link/platform/HidPlatform.h"
#include "link/recording/HidRecording.h"

#include <cstdint>
#include <span>

namespace tavik {

// Whether a report descriptor declares an application collection on the
// Digitizers usage page. Malformed descriptors are read as far as they go.
bool DescriptorHasDigitizerCollection(std::span<const std::uint8_t> descriptor);

// Whether a descriptor declares Report ID items (its reports then start with the id).
bool DescriptorNumbersReports(std::span<const std::uint8_t> descriptor);

// The longest input, output and feature report a descriptor declares, in
// bytes with the report-id byte (counted even without report ids); 0 for a
// kind it declares none of. Malformed descriptors are read as far as they go.
HidCaps DescriptorReportLengths(std::span<const std::uint8_t> descriptor);

// A device is the tester's vendor interface when its "I:" names one of the
// tester's vendor ids and either its "P:" ends in "/input2" or, without "P:",
// its descriptor declares no digitizer collection. A device with neither ids
// nor descriptor (bare "E:" lines) is taken as the vendor interface too.
bool IsTesterVendorInterface(const HidRecordingDevice& device);

} // namespace tavik
