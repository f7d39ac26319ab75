/*
 * Gathers what a recording needs ahead of its first report: the device header, the standard
 * comments and the device's identity strings. DescribeTabletForRecording opens the device, fills
 * the header through DescribeForRecording and appends the string comments.
 * IdentityStringsFromComments is the inverse of IdentityStringComments, so the two must agree on
 * the prefix and the byte layout.
 */
#include "link/recording/RecordingHeader.h"

#include "link/recording/HidRecordingWriter.h"
#include "link/recording/RecordingInterface.h"

#include <cctype>
#include <charconv>
#include <memory>

namespace tavik {

// Looks for "mi_" with the letters in either case and reads one or two hex digits after it:
// "mi_01" gives 1 and "mi_0a" gives 10. An "mi_" without a hex digit behind it is passed over and
// the search goes on.
std::optional<int> InterfaceNumberOfPath(std::string_view path)
{
    for (std::size_t at = 0; at + 3 < path.size(); ++at) {
        const auto lower
            = [&](std::size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(path[i]))); };
        if (lower(at) != 'm' || lower(at + 1) != 'i' || path[at + 2] != '_')
            continue;
        std::size_t end = at + 3;
        while (end < path.size() && end < at + 5 && std::isxdigit(static_cast<unsigned char>(path[end])))
            ++end;
        int value = 0;
        if (end > at + 3 && std::from_chars(path.data() + at + 3, path.data() + end, value, 16).ec == std::errc {})
            return value;
    }
    return std::nullopt;
}

std::string ComposePhysicalPath(std::string_view interfacePath)
{
    // Without a '#' find returns npos and the whole path is taken. "/dev/hidraw3" becomes
    // "tavik-dev-hidraw3/input0". Replacing the other characters by '-' leaves the appended
    // "/input" as the only slash, which is what HidRecordingDevice::InterfaceNumber searches for.
    std::string_view base = interfacePath.substr(0, interfacePath.find('#'));
    while (!base.empty() && base.front() == '/')
        base.remove_prefix(1);
    std::string phys = "tavik-";
    for (char c : base)
        phys += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ? c : '-';
    phys += "/input" + std::to_string(InterfaceNumberOfPath(interfacePath).value_or(0));
    return phys;
}

HidRecordingDevice DescribeForRecording(
    HidDevice& device, const std::string& interfacePath, const std::string& productName)
{
    HidRecordingDevice header;
    header.index = 0;
    device.GetReportDescriptor(header.descriptor);
    header.hasDescriptor = true;
    HidDeviceNames names;
    if (!device.GetDeviceNames(names)) {
        // Drops anything a failed call may have filled in, so the name falls back to productName
        // below.
        names = {};
        names.physicalPath = ComposePhysicalPath(interfacePath);
    }
    header.name = names.name.empty() ? productName : names.name;
    header.hasName = true;
    // Also covers a backend that answers but has no physical path.
    header.physicalPath = names.physicalPath.empty() ? ComposePhysicalPath(interfacePath) : names.physicalPath;
    header.bus = names.bus;
    HidAttributes attributes;
    // When this fails both ids stay 0, and the "I:" line is written with 0000 for each.
    if (device.GetAttributes(attributes)) {
        header.vendorId = attributes.vendorId;
        header.productId = attributes.productId;
    }
    header.hasIds = true;
    return header;
}

namespace {

// Shared by the writer and the reader below. The blank at its end lets the index follow directly.
constexpr std::string_view kStringComment = "tavik-string ";

} // namespace

std::vector<std::string> IdentityStringComments(HidDevice& device)
{
    std::vector<std::string> comments;
    for (int index : { 1, 2, 3, 4, 5, 100 }) {
        // Index 100 is kept as 64 raw bytes, zeros included, while the others are treated as text
        // of at most 64 UTF-16 units.
        std::vector<std::uint8_t> bytes(index == 100 ? 64 : 128, 0);
        // An index the device does not answer gets no comment, which keeps it distinct from an
        // empty string, whose comment has an index and no bytes.
        if (!device.GetIndexedString(index, bytes))
            continue;
        // Steps by whole units, because a zero high byte next to a zero low byte of the following
        // unit is not a terminator. For 41 00 42 00 00 00 the loop stops at i = 4 and the line
        // ends in "41 00 42 00".
        if (index != 100) // text: up to its first UTF-16 NUL
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                if (bytes[i] == 0 && bytes[i + 1] == 0) {
                    bytes.resize(i);
                    break;
                }
        std::string line(kStringComment);
        line += std::to_string(index);
        static constexpr char kDigits[] = "0123456789abcdef";
        for (std::uint8_t b : bytes) {
            line += ' ';
            line += kDigits[b >> 4];
            line += kDigits[b & 0x0F];
        }
        comments.push_back(std::move(line));
    }
    return comments;
}

// Other comments are skipped, and one malformed byte discards that comment's whole string. When an
// index occurs twice, the later string replaces the earlier.
std::map<int, std::vector<std::uint8_t>> IdentityStringsFromComments(const std::vector<std::string>& comments)
{
    std::map<int, std::vector<std::uint8_t>> strings;
    for (const auto& comment : comments) {
        std::string_view rest(comment);
        if (!rest.starts_with(kStringComment))
            continue;
        rest.remove_prefix(kStringComment.size());
        int index = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
        if (ec != std::errc {} || index < 0 || index > 255)
            continue;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        std::vector<std::uint8_t> bytes;
        bool ok = true;
        while (ok && !rest.empty()) {
            // Each byte is exactly a blank and two digits; the size test comes first so the reads
            // below stay inside the text.
            if (rest.size() < 3 || rest[0] != ' ') {
                ok = false;
                break;
            }
            unsigned value = 0;
            // from_chars accepts "1g" as 1, stopping at the g, so both characters are tested as
            // well.
            ok = std::from_chars(rest.data() + 1, rest.data() + 3, value, 16).ec == std::errc {}
                && std::isxdigit(static_cast<unsigned char>(rest[1]))
                && std::isxdigit(static_cast<unsigned char>(rest[2]));
            bytes.push_back(static_cast<std::uint8_t>(value));
            rest.remove_prefix(3);
        }
        if (ok)
            strings[index] = std::move(bytes);
    }
    return strings;
}

std::optional<TabletRecordingSource> DescribeTabletForRecording(HidPlatform& platform, const std::string& path)
{
    // This handle is closed when the function returns; the source holds only copies of what was
    // read.
    std::unique_ptr<HidDevice> probe = path.empty() ? nullptr : platform.Open(path);
    if (!probe)
        return std::nullopt;
    TabletRecordingSource source;
    source.header = DescribeForRecording(*probe, path);
    source.comments = StandardRecordingComments(path);
    for (auto& c : IdentityStringComments(*probe))
        source.comments.push_back(std::move(c));
    // An empty descriptor cannot tell whether reports are numbered, so in that case the first byte
    // is kept.
    source.dropIdByte = !source.header.descriptor.empty() && !DescriptorNumbersReports(source.header.descriptor);
    return source;
}

} // namespace tavik
