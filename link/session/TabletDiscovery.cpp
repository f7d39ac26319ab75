/*
 * Searches for pen interfaces only when the vendor lookup comes back empty, so a vendor tablet
 * wins over pen tablets.
 */
#include "link/session/TabletDiscovery.h"
#include "link/pen/PenInterface.h"
#include "link/vendor/TabletMatching.h"

namespace tavik {

std::string FindAnyTabletPath(HidPlatform& platform)
{
    std::string path = FindTabletPath(platform);
    if (path.empty()) {
        const auto pens = FindPenInterfaces(platform);
        if (!pens.empty())
            path = pens.front().path;
    }
    return path;
}

} // namespace tavik
