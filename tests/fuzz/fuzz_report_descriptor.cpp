// Fuzzes the report-descriptor parser: any bytes give lengths or a rejection,
// and it never reads outside the descriptor (AddressSanitizer watches).
#include "ReportDescriptorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)tavik::ParseReportDescriptor({data, size});
    return 0;
}
