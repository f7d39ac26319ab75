/*
 * Runs the full HID descriptor parser and reduces its result to the longest report of each kind
 * and whether reports are numbered.
 */
#include "link/platform/linux/ReportDescriptorParser.h"

#include "link/hid/ReportDescriptor.h"

namespace tavik {

std::optional<ReportDescriptorSummary> ParseReportDescriptor(std::span<const std::uint8_t> d)
{
    ReportDescriptor parsed;
    if (ParseHidReportDescriptor(d, parsed).error != DescriptorError::None)
        return std::nullopt;
    ReportDescriptorSummary summary;
    // Filled by position, so the order must match the fields of HidCaps.
    summary.caps = { parsed.LongestReportBytes(ReportKind::Input), parsed.LongestReportBytes(ReportKind::Output),
        parsed.LongestReportBytes(ReportKind::Feature) };
    summary.numberedReports = parsed.numbered;
    return summary;
}

} // namespace tavik
