#pragma once
// The header a recording of an open interface carries: descriptor, name,
// physical path and ids, with the forms composed where the backend has none.

#include "link/platform/HidPlatform.h"
#include "link/recording/HidRecording.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// The interface number from "mi_xx" in an interface path; nullopt without one.
std::optional<int> InterfaceNumberOfPath(std::string_view interfacePath);

// A Linux-style physical path for an interface path: the part before the ids,
// then "/inputN" with N its interface number (0 when the path names none).
std::string ComposePhysicalPath(std::string_view interfacePath);

// Device 0's header for a recording of `device`, opened from `interfacePath`.
// `productName` stands in when the backend names no product.
HidRecordingDevice DescribeForRecording(
    HidDevice& device, const std::string& interfacePath, const std::string& productName = {});

// Everything a recording of the tablet at `path` needs before its first
// report, read through a handle of its own so the file can be ready first.
struct TabletRecordingSource {
    HidRecordingDevice header;
    std::vector<std::string> comments;
    // hidraw gives reports of an unnumbered device without the id byte that
    // the reader puts in front: a recording keeps them as hidraw gives them.
    bool dropIdByte = false;

    // The report bytes a recording keeps of a report as the reader gives it.
    std::span<const std::uint8_t> Recorded(const std::uint8_t* report, std::size_t length) const
    {
        const std::size_t skip = dropIdByte && length > 0 ? 1 : 0;
        return { report + skip, length - skip };
    }
};
// nullopt when no interface at `path` can be opened.
std::optional<TabletRecordingSource> DescribeTabletForRecording(HidPlatform& platform, const std::string& path);

// Comments carrying the device's identity strings (indices 1..5 and 100), so
// a replay can answer them: "tavik-string <index> <hex bytes>".
std::vector<std::string> IdentityStringComments(HidDevice& device);
// The strings such comments carry, by index.
std::map<int, std::vector<std::uint8_t>> IdentityStringsFromComments(const std::vector<std::string>& comments);

} // namespace tavik
