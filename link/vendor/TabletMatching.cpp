/*
 * Recognizes the tablet by substring search on upper-cased hardware ids and interface paths, and
 * finds the first matching interface. The matchers share one upper-casing and vendor lookup and
 * differ in how strictly they treat a match at the very start.
 */
#include "link/vendor/TabletMatching.h"

#include <algorithm>
#include <cctype>

namespace tavik {

namespace {

std::string Upper(std::string_view text)
{
    std::string upper(text);
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(
        upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Position of the tablet's vendor id: VID_6C1E, else VID_5543; npos when neither.
std::size_t VendorPosition(const std::string& upper)
{
    const std::size_t primary = upper.find("VID_6C1E");
    return primary != std::string::npos ? primary : upper.find("VID_5543");
}

bool AfterFirst(std::size_t position)
{
    // npos is the largest size_t and would pass the second test alone.
    return position != std::string::npos && position > 0;
}

} // namespace

bool MatchesTabletHardwareId(std::string_view hardwareId)
{
    const std::string upper = Upper(hardwareId);
    // "HID\VID_6C1E&MI_02" has the vendor at 4 and matches; without "HID\" it sits at 0 and does
    // not.
    return AfterFirst(VendorPosition(upper)) && AfterFirst(upper.find("MI_02"));
}

bool MatchesTabletArrivalPath(std::string_view path)
{
    const std::string upper = Upper(path);
    return VendorPosition(upper) != std::string::npos && upper.find("MI_02") != std::string::npos;
}

bool MatchesTabletRemovalPath(std::string_view path)
{
    const std::string upper = Upper(path);
    return VendorPosition(upper) != std::string::npos && AfterFirst(upper.find("MI_02"));
}

bool HasTabletVendorId(std::string_view pathOrId)
{
    return VendorPosition(Upper(pathOrId)) != std::string::npos;
}

std::string FindTabletPath(HidPlatform& platform)
{
    for (const HidInterfaceInfo& info : platform.EnumerateInterfaces()) {
        if (MatchesTabletHardwareId(info.hardwareId))
            return info.path;
    }
    return {};
}

} // namespace tavik
