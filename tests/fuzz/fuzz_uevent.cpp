// Fuzzes the uevent parser: any datagram gives a defined result, and a notice
// always names a hidraw node that Open would accept.
#include "link/platform/linux/HidrawNames.h"
#include "link/platform/linux/UeventParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto notice = tavik::ParseUevent({ reinterpret_cast<const char*>(data), size });
    if (notice && (!tavik::HidrawNodeOfPath(notice->path) || !tavik::PathVendorId(notice->path)))
        std::abort();
    return 0;
}
