#pragma once
// Report lengths from a HID report descriptor, counted the way Windows reports
// them in its HID capabilities: for each kind (input, output, feature) the
// longest report in whole bytes plus one byte for the report id — that byte is
// counted even when the descriptor declares no report ids — and 0 when the
// descriptor has no report of that kind.

#include "link/platform/HidPlatform.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tavik {

struct ReportDescriptorSummary {
    HidCaps caps;
    bool numberedReports = false; // the descriptor declares Report ID items
};

// nullopt for a descriptor the full parser refuses (truncated or long item,
// report size over 256 bits, report count over the kernel's usage limit,
// report id 0, a report too long for a 16-bit length, unbalanced collections
// or push/pop).
// Never reads outside `descriptor`.
std::optional<ReportDescriptorSummary> ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

} // namespace tavik
