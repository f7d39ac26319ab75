// Fuzzes the kernel uevent parser with arbitrary netlink payloads.
#include "UeventParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto notice = tavik::ParseUevent({reinterpret_cast<const char*>(data), size});
    if (notice && notice->path.empty())
        std::abort();
    return 0;
}
