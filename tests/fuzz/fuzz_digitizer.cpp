// Fuzzes the report-descriptor parser, the digitizer map, value extraction and
// the descriptor-driven decoder. Input: a 16-bit little-endian descriptor
// length, the descriptor, then report bytes, read as one report after another
// of the descriptor's longest input length.
#include "link/pen/DescriptorDecoder.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::span<const std::uint8_t> descriptor(data + 2, length);
    const std::span<const std::uint8_t> reports(data + 2 + length, size - 2 - length);

    tavik::ReportDescriptor d;
    if (tavik::ParseHidReportDescriptor(descriptor, d).error != tavik::DescriptorError::None)
        return 0;
    for (const auto& f : d.fields)
        if (f.collection >= static_cast<std::int32_t>(d.collections.size()) || f.location.size > 256)
            std::abort();
    const auto map = tavik::MapDigitizer(d);
    for (const auto& r : map.fields) {
        const auto& at = r.location;
        const auto v = tavik::ExtractFieldValue(reports, at.bitOffset, at.size, at.IsSigned());
        // Unsigned fields narrower than 64 bits must come back within their width.
        if (at.size < 64 && !at.IsSigned() && static_cast<std::uint64_t>(v) >> at.size != 0)
            std::abort();
    }

    tavik::DescriptorDecoder decoder(map, d.numbered);
    tavik::DecodedReport out;
    // The longest input report counts an id byte even when unnumbered.
    const std::size_t longest = d.LongestReportBytes(tavik::ReportKind::Input);
    const std::size_t step = std::max<std::size_t>(1, d.numbered || longest == 0 ? longest : longest - 1);
    for (std::size_t at = 0; at < reports.size(); at += step) {
        decoder.Decode(reports.subspan(at, std::min(step, reports.size() - at)), out);
        if (out.count > tavik::DecodedReport::kMaxEvents)
            std::abort();
    }
    return 0;
}
