/*
 * Turns the recording text into a HidRecording, one line at a time. ParseLine sorts a line by the
 * letters before its colon and either changes the header of the device that the last "D:" line
 * selected or builds a report; both reach that device through Current(). The helpers at the top
 * parse strictly, so a malformed field gives an Error line and leaves the recording as it was.
 * ReadHidRecording drives the parser over a stream, stops at the first Error and hands over what
 * was gathered until then.
 */
#include "link/recording/HidRecording.h"

#include "link/text/HexBytes.h"
#include "link/text/Tokens.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tavik {

namespace {

// Checked before any buffer is sized, so a count in the text cannot ask for a huge allocation. It
// bounds "R:" descriptors as well as "E:" reports.
constexpr std::size_t kMaxReportBytes = 65535;
constexpr int kMaxDeviceIndex = 65535;

// Succeeds only when the whole text is consumed: from_chars alone would read "12x" as 12 and
// report success.
template <typename T> bool ParseNumber(std::string_view text, T& value, int base)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc {} && end == text.data() + text.size();
}

// The digit test passes an empty text, which ParseNumber then rejects. A value beyond 64 bits
// fails too, through the range error of from_chars.
bool ParseDecimal(std::string_view text, std::uint64_t& value)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })
        && ParseNumber(text, value, 10);
}

bool ParseHex(std::string_view text, std::uint32_t& value)
{
    const auto parsed = ParseHexNumber(text, 8);
    value = parsed.value_or(0);
    return parsed.has_value();
}

// "<len> <b0> <b1> ...": the count must match the bytes that follow.
bool ParseCountedBytes(const std::vector<std::string_view>& tokens, std::size_t first, std::vector<std::uint8_t>& bytes,
    std::string& error)
{
    // `first` is the index of the count token: 0 for "R:", 1 for "E:", where the time comes first.
    // The check below also keeps the later `tokens.size() - first - 1` from wrapping below zero.
    std::uint64_t count = 0;
    if (first >= tokens.size() || !ParseDecimal(tokens[first], count)) {
        error = "the byte count is missing or not a decimal number";
        return false;
    }
    if (count > kMaxReportBytes) {
        error = "the byte count " + std::string(tokens[first]) + " is too large";
        return false;
    }
    // A count of 0 with nothing after it passes, so "R: 0" is a valid, empty descriptor.
    if (tokens.size() - first - 1 != count) {
        error = "the byte count says " + std::to_string(count) + " but " + std::to_string(tokens.size() - first - 1)
            + " bytes follow";
        return false;
    }
    bytes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = ParseHexByte(tokens[first + 1 + i]);
        if (!byte) {
            error = "'" + std::string(tokens[first + 1 + i]) + "' is not a byte of two hex digits";
            return false;
        }
        bytes[i] = *byte;
    }
    return true;
}

// "<sec>.<usec>" with exactly six digits of microseconds; seconds padded or not.
bool ParseTime(std::string_view text, std::int64_t& timeUs)
{
    // "000001.500000" and "1.500000" both give 1500000. ".500000" fails for want of seconds and
    // "1.5" for want of digits.
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || text.size() - dot - 1 != 6)
        return false;
    std::uint64_t sec = 0;
    std::uint64_t usec = 0;
    if (!ParseDecimal(text.substr(0, dot), sec) || !ParseDecimal(text.substr(dot + 1), usec))
        return false;
    // At this cap the product below is 10^18 microseconds, which still fits the signed 64-bit
    // result.
    if (sec > 1'000'000'000'000ull)
        return false;
    timeUs = static_cast<std::int64_t>(sec * 1'000'000 + usec);
    return true;
}

HidRecordingLine Error(std::string message)
{
    HidRecordingLine line;
    line.kind = HidRecordingLineKind::Error;
    line.error = std::move(message);
    return line;
}

HidRecordingLine Header()
{
    HidRecordingLine line;
    line.kind = HidRecordingLineKind::Header;
    return line;
}

} // namespace

std::optional<int> HidRecordingDevice::InterfaceNumber() const
{
    // Searches from the end, so an earlier "/input" in the path does not matter. What follows must
    // be one to three digits and nothing else: "usb-1/input2" gives 2, while "/input2x" gives
    // nullopt.
    const auto slash = physicalPath.rfind("/input");
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string_view digits = std::string_view(physicalPath).substr(slash + 6);
    std::uint64_t n = 0;
    if (digits.empty() || digits.size() > 3 || !ParseDecimal(digits, n))
        return std::nullopt;
    return static_cast<int>(n);
}

const HidRecordingDevice* HidRecording::Device(int index) const
{
    for (const auto& d : devices)
        if (d.index == index)
            return &d;
    return nullptr;
}

// Finds the entry for current_ or appends an empty one, so each index has a single entry and a
// repeated "D: 1" goes back to the first. The reference lasts only until another device is added,
// because push_back may move the vector's elements.
HidRecordingDevice& HidRecordingParser::Current()
{
    for (auto& d : recording_.devices)
        if (d.index == current_)
            return d;
    HidRecordingDevice device;
    device.index = current_;
    recording_.devices.push_back(std::move(device));
    return recording_.devices.back();
}

HidRecordingLine HidRecordingParser::ParseLine(std::string_view raw)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (raw.starts_with(kByteOrderMark))
        raw.remove_prefix(kByteOrderMark.size());
    const std::string_view line = TrimTrailingBlanks(raw);
    // Only the test ignores leading blanks; the line keeps them, so an indented comment or record
    // is an Error below.
    if (TrimLeadingBlanks(line).empty())
        return {};
    if (line.front() == '#') {
        recording_.comments.emplace_back(TrimLeadingBlanks(line.substr(1)));
        return {};
    }
    // A record: one or more letters, then a colon.
    std::size_t kindEnd = 0;
    // The cast matters: isalpha is undefined for a negative char, which a byte above 0x7F can be.
    while (kindEnd < line.size() && std::isalpha(static_cast<unsigned char>(line[kindEnd])))
        ++kindEnd;
    if (kindEnd == 0 || kindEnd >= line.size() || line[kindEnd] != ':')
        return Error("not a recording line (expected a comment or a record such as \"E:\")");
    const std::string_view kind = line.substr(0, kindEnd);
    const std::string_view rest = line.substr(kindEnd + 1);
    const auto tokens = SplitAtBlanks(rest);

    if (kind == "D") {
        std::uint64_t index = 0;
        if (tokens.size() != 1 || !ParseDecimal(tokens[0], index) || index > kMaxDeviceIndex)
            return Error("\"D:\" needs one device number");
        current_ = static_cast<int>(index);
        // Creates the entry at once, so a device with nothing but its "D:" line is still listed,
        // in its place.
        Current();
        return Header();
    }
    if (kind == "R") {
        // Parsed into a local first: a bad "R:" line leaves an earlier descriptor untouched.
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!ParseCountedBytes(tokens, 0, bytes, error))
            return Error("\"R:\" " + error);
        auto& device = Current();
        device.descriptor = std::move(bytes);
        device.hasDescriptor = true;
        return Header();
    }
    if (kind == "N" || kind == "P") {
        // The rest of the line after the one blank that follows the colon.
        std::string_view text = rest;
        // Only one blank is the separator; further ones belong to the text, so "N:  Pen" yields "
        // Pen".
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        auto& device = Current();
        if (kind == "N") {
            device.name = std::string(text);
            device.hasName = true;
        } else {
            device.physicalPath = std::string(text);
        }
        return Header();
    }
    if (kind == "I") {
        std::uint32_t bus = 0;
        std::uint32_t vid = 0;
        std::uint32_t pid = 0;
        // The two ids are stored in 16 bits, so larger values are refused here rather than cut by
        // the casts below. The bus keeps its 32 bits.
        if (tokens.size() != 3 || !ParseHex(tokens[0], bus) || !ParseHex(tokens[1], vid) || !ParseHex(tokens[2], pid)
            || vid > 0xFFFF || pid > 0xFFFF)
            return Error("\"I:\" needs bus, vendor id and product id in hex");
        auto& device = Current();
        device.bus = bus;
        device.vendorId = static_cast<std::uint16_t>(vid);
        device.productId = static_cast<std::uint16_t>(pid);
        device.hasIds = true;
        return Header();
    }
    if (kind == "E") {
        // "E: 000000.010000 2 01 ff" becomes timeUs 10000 with the bytes 01 ff.
        HidRecordingLine result;
        result.kind = HidRecordingLineKind::Report;
        if (tokens.empty() || !ParseTime(tokens[0], result.report.timeUs))
            return Error("\"E:\" needs a time of seconds and six digits of microseconds");
        std::string error;
        if (!ParseCountedBytes(tokens, 1, result.report.bytes, error))
            return Error("\"E:\" " + error);
        result.report.device = current_;
        Current(); // a report before any "D:" belongs to device 0
        // Copied, not moved, because the caller gets the same report in `result`. With keeping
        // switched off, that return value is the only place the report appears.
        if (keepReports_)
            recording_.reports.push_back(result.report);
        return result;
    }
    // "B:" (reports before kernel processing) and kinds this reader does not know.
    return {};
}

bool ReadHidRecording(std::istream& in, HidRecording& recording, HidRecordingError& error)
{
    HidRecordingParser parser;
    std::string line;
    long number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        const auto parsed = parser.ParseLine(line);
        if (parsed.kind == HidRecordingLineKind::Error) {
            error = { number, parsed.error };
            ok = false;
            break;
        }
    }
    if (ok && in.bad()) {
        error = { number + 1, "the file could not be read" };
        ok = false;
    }
    // Done on failure as well, so the caller keeps the lines before the bad one.
    recording = parser.TakeRecording();
    return ok;
}

bool LooksLikeHidRecording(std::string_view firstLine)
{
    const std::string_view line = TrimLeadingBlanks(firstLine);
    if (line.empty())
        return false;
    if (line.front() == '#')
        return true;
    // Narrower than ParseLine, which takes several letters of either case: "E: 0.000000" passes,
    // while a hex row such as "A0 01" fails on its second character.
    return line.size() >= 2 && std::isupper(static_cast<unsigned char>(line[0])) && line[1] == ':';
}

} // namespace tavik
