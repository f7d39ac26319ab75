// Fuzzes tavik-decode's line parser: any text must give a defined result.
#include "decode/ReportLineParser.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto parsed = tavik::ParseReportLine(line);
    if (parsed.kind != tavik::LineKind::Report && !parsed.bytes.empty())
        std::abort();
    if (parsed.bytes.size() > size / 2)
        std::abort();
    return 0;
}
