#include "UeventParser.h"

#include "HidrawNames.h"

#include <string_view>

namespace tavik {

std::optional<HotPlugNotice> ParseUevent(std::span<const char> message)
{
    const std::string_view all(message.data(), message.size());
    std::string_view action, devpath, subsystem;
    bool header = true;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\0', pos);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view field = all.substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            // "<action>@<devpath>"; anything else (a udev daemon's message) is not ours.
            if (field.find('@') == std::string_view::npos)
                return std::nullopt;
            header = false;
            continue;
        }
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        if (key == "ACTION")
            action = value;
        else if (key == "DEVPATH")
            devpath = value;
        else if (key == "SUBSYSTEM")
            subsystem = value;
    }

    if (subsystem != "hidraw" || (action != "add" && action != "remove"))
        return std::nullopt;
    const auto info = ParseHidrawDevpath(devpath);
    if (!info)
        return std::nullopt;
    HotPlugNotice notice;
    notice.change = action == "add" ? HotPlugChange::Arrival : HotPlugChange::Removal;
    notice.hidInterface = true;
    notice.path = MakeInterfacePath(*info);
    return notice;
}

} // namespace tavik
