/*
 * Collects upper-cased hardware ids in one pass; duplicates stay, and skipped interfaces shift
 * later positions.
 */
#include "tools/HidHardwareIds.h"

namespace tavik {

std::vector<std::string> ListHidHardwareIds(HidPlatform& platform)
{
    std::vector<std::string> ids;
    for (const HidInterfaceInfo& info : platform.EnumerateInterfaces())
        if (!info.hardwareId.empty())
            ids.push_back(ToUpperAscii(info.hardwareId));
    return ids;
}

} // namespace tavik
