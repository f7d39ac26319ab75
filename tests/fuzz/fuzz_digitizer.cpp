// Fuzzes the report-descriptor parser, the digitizer map and value extraction.
// Input: a 16-bit little-endian descriptor length, the descriptor, then report
// bytes that every role field is read from.
#include "link/hid/DigitizerMap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::span<const std::uint8_t> descriptor(data + 2, length);
    const std::span<const std::uint8_t> report(data + 2 + length, size - 2 - length);

    tavik::ReportDescriptor d;
    if (tavik::ParseHidReportDescriptor(descriptor, d).error != tavik::DescriptorError::None)
        return 0;
    for (const auto& f : d.fields)
        if (f.collection >= static_cast<std::int32_t>(d.collections.size()) || f.size > 256)
            std::abort();
    const auto map = tavik::MapDigitizer(d);
    std::int64_t sum = 0;
    for (const auto& r : map.fields) {
        const auto v = tavik::ExtractFieldValue(report, r.bitOffset, r.size, r.isSigned);
        if (r.size < 64 && !r.isSigned && (v < 0 || v >= (std::int64_t { 1 } << r.size)))
            std::abort();
        sum += v;
    }
    return sum == 0 ? 0 : 0; // keeps the reads alive
}
