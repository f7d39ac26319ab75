#include "HidHardwareIds.h"

namespace tavik {

std::string ToUpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::vector<std::string> ListHidHardwareIds(HidPlatform& platform)
{
    std::vector<std::string> ids;
    for (const HidInterfaceInfo& info : platform.EnumerateInterfaces())
        if (!info.hardwareId.empty())
            ids.push_back(ToUpperAscii(info.hardwareId));
    return ids;
}

} // namespace tavik
