// Fuzzes the report-descriptor parser: never a read out of bounds, and an
// accepted descriptor gives lengths within what the kernel allows.
#include "link/platform/linux/ReportDescriptorParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto summary = tavik::ParseReportDescriptor({ data, size });
    if (summary
        && (summary->caps.inputReportByteLength > 16384 || summary->caps.outputReportByteLength > 16384
            || summary->caps.featureReportByteLength > 16384))
        std::abort();
    return 0;
}
