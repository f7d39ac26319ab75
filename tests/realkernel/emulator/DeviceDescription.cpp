#include "tests/realkernel/emulator/DeviceDescription.h"

#include "link/recording/HidRecording.h"
#include "link/recording/RecordingHeader.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tavik::emulator {

namespace {

bool ParseNumber(std::string_view text, int base, unsigned long& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc {} && end == text.data() + text.size() && !text.empty();
}

// "02b004", "02 b0 04" or "02:b0:04".
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':' && c != '\n' && c != '\r')
            digits += c;
    if (digits.size() % 2)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned long v = 0;
        if (!ParseNumber(std::string_view(digits).substr(i, 2), 16, v))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

std::vector<std::uint8_t> Utf16(std::string_view ascii)
{
    std::vector<std::uint8_t> bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

// "N=VALUE" or "N:VALUE" with N a decimal number.
bool SplitIndexed(std::string_view text, int& index, std::string& value)
{
    const auto sep = text.find_first_of("=:");
    unsigned long n = 0;
    if (sep == std::string_view::npos || !ParseNumber(text.substr(0, sep), 10, n) || n > 255)
        return false;
    index = static_cast<int>(n);
    value = std::string(text.substr(sep + 1));
    return true;
}

InterfaceDescription& InterfaceNumbered(DeviceDescription& description, int number)
{
    for (auto& i : description.interfaces)
        if (i.number == number)
            return i;
    description.interfaces.push_back({});
    description.interfaces.back().number = number;
    return description.interfaces.back();
}

bool AddRecording(DeviceDescription& description, bool& idsSet, const std::string& file, std::string& error)
{
    std::ifstream in(file);
    HidRecording recording;
    HidRecordingError readError;
    if (!in || !ReadHidRecording(in, recording, readError)) {
        error
            = file + ": " + (in ? "line " + std::to_string(readError.line) + ": " + readError.message : "cannot read");
        return false;
    }
    for (const auto& device : recording.devices) {
        if (!device.hasDescriptor)
            continue;
        auto& interface = InterfaceNumbered(description, device.InterfaceNumber().value_or(device.index));
        interface.reportDescriptor = device.descriptor;
        for (const auto& report : recording.reports)
            if (report.device == device.index)
                interface.reports.push_back({ report.timeUs, report.bytes });
        if (!idsSet && device.hasIds) {
            description.vendorId = device.vendorId;
            description.productId = device.productId;
            idsSet = true;
        }
        if (description.strings.empty() && device.hasName && !device.name.empty()) {
            description.strings[1] = Utf16("Tavik Emulated Devices");
            description.strings[2] = Utf16(device.name);
        }
    }
    // A recording Tavik made carries the identity strings at their indices.
    if (const auto strings = IdentityStringsFromComments(recording.comments); !strings.empty())
        description.strings = strings;
    return true;
}

bool ReadDescriptorFile(const std::string& file, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        return false;
    // The report-descriptor fixtures hold the bytes as hex after "descriptor:".
    if (const auto at = content.find("descriptor:"); at != std::string::npos) {
        const auto end = content.find('\n', at);
        return ParseHex(std::string_view(content).substr(at + 11, end - at - 11), bytes) && !bytes.empty();
    }
    bytes.assign(content.begin(), content.end());
    return !bytes.empty();
}

} // namespace

const char* Usage()
{
    return "usage: tavik-usb-emulator [options]\n"
           "Plays a USB HID device on raw_gadget; commands on standard input: unplug, plug, quit.\n"
           "  --recording FILE      hid-recorder recording: one interface per device (its number from\n"
           "                        the P: line's /inputN), its descriptor and input reports with their\n"
           "                        times, the ids of the first, and the tavik-string comments (repeatable)\n"
           "  --descriptor IF=FILE  interface IF's report descriptor: raw bytes, or hex after 'descriptor:'\n"
           "  --vid HEX --pid HEX --bcd HEX\n"
           "  --string N=TEXT       string descriptor N (ASCII); --string-hex N=HEX for raw bytes\n"
           "  --silent-string N     string N is asked and never answered (the host times out)\n"
           "  --feature IF=HEX      feature report answer of interface IF, report id first\n"
           "  --start IF=HEX        IF's reports start after an output report beginning with HEX\n"
           "  --out-endpoint IF     IF takes output reports on an interrupt OUT endpoint\n"
           "  --loop                play the reports again when they end\n"
           "  --unplug-on string:N|feature:ID|output|report:N\n"
           "                        leave the bus instead of answering that request (or after N reports)\n"
           "  --udc NAME            the device controller (default dummy_udc.0)\n";
}

std::optional<DeviceDescription> ParseDeviceDescription(const std::vector<std::string>& args, std::string& error)
{
    DeviceDescription description;
    bool idsSet = false;
    std::optional<std::uint16_t> vid, pid;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = option + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        const auto hex16 = [&](std::optional<std::uint16_t>& out) {
            const auto v = value();
            unsigned long n = 0;
            if (!v || !ParseNumber(*v, 16, n) || n > 0xFFFF) {
                error = option + " needs a hex number up to ffff";
                return false;
            }
            out = static_cast<std::uint16_t>(n);
            return true;
        };
        const auto indexed = [&](int& index, std::string& rest) {
            const auto v = value();
            if (!v || !SplitIndexed(*v, index, rest)) {
                error = option + " needs N=VALUE";
                return false;
            }
            return true;
        };
        int index = 0;
        std::string rest;
        std::vector<std::uint8_t> bytes;
        if (option == "--recording") {
            const auto v = value();
            if (!v || !AddRecording(description, idsSet, *v, error))
                return std::nullopt;
        } else if (option == "--descriptor") {
            if (!indexed(index, rest))
                return std::nullopt;
            if (!ReadDescriptorFile(rest, bytes)) {
                error = "cannot read a descriptor from " + rest;
                return std::nullopt;
            }
            InterfaceNumbered(description, index).reportDescriptor = bytes;
        } else if (option == "--vid" || option == "--pid" || option == "--bcd") {
            std::optional<std::uint16_t> v;
            if (!hex16(v))
                return std::nullopt;
            if (option == "--vid")
                vid = v;
            else if (option == "--pid")
                pid = v;
            else
                description.bcdDevice = *v;
        } else if (option == "--string" || option == "--string-hex") {
            if (!indexed(index, rest))
                return std::nullopt;
            if (option == "--string")
                bytes = Utf16(rest);
            else if (!ParseHex(rest, bytes)) {
                error = option + ": not hex: " + rest;
                return std::nullopt;
            }
            description.strings[index] = bytes;
        } else if (option == "--silent-string") {
            const auto v = value();
            unsigned long n = 0;
            if (!v || !ParseNumber(*v, 10, n) || n < 1 || n > 255) {
                error = "--silent-string needs an index from 1 to 255";
                return std::nullopt;
            }
            description.silentStrings.push_back(static_cast<int>(n));
        } else if (option == "--feature" || option == "--start") {
            if (!indexed(index, rest))
                return std::nullopt;
            if (!ParseHex(rest, bytes) || bytes.empty()) {
                error = option + ": not hex: " + rest;
                return std::nullopt;
            }
            auto& interface = InterfaceNumbered(description, index);
            if (option == "--feature")
                interface.features[bytes[0]] = bytes;
            else
                interface.startCommand = bytes;
        } else if (option == "--out-endpoint") {
            const auto v = value();
            unsigned long n = 0;
            if (!v || !ParseNumber(*v, 10, n) || n > 255) {
                error = "--out-endpoint needs an interface number";
                return std::nullopt;
            }
            InterfaceNumbered(description, static_cast<int>(n)).outEndpoint = true;
        } else if (option == "--loop") {
            description.loop = true;
        } else if (option == "--unplug-on") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const auto colon = v->find(':');
            const std::string kind = v->substr(0, colon);
            unsigned long n = 0;
            const bool numbered = colon != std::string::npos && ParseNumber(v->substr(colon + 1), 10, n);
            if (kind == "output" && colon == std::string::npos)
                description.unplugOn = { UnplugTrigger::Kind::Output, 0 };
            else if (kind == "string" && numbered)
                description.unplugOn = { UnplugTrigger::Kind::String, static_cast<int>(n) };
            else if (kind == "feature" && numbered)
                description.unplugOn = { UnplugTrigger::Kind::Feature, static_cast<int>(n) };
            else if (kind == "report" && numbered)
                description.unplugOn = { UnplugTrigger::Kind::Report, static_cast<int>(n) };
            else {
                error = "--unplug-on takes string:N, feature:ID, output or report:N";
                return std::nullopt;
            }
        } else if (option == "--udc") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            description.udc = *v;
        } else {
            error = "unknown option " + option;
            return std::nullopt;
        }
    }
    if (vid)
        description.vendorId = *vid;
    if (pid)
        description.productId = *pid;
    std::sort(description.interfaces.begin(), description.interfaces.end(),
        [](const auto& a, const auto& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < description.interfaces.size(); ++i) {
        if (description.interfaces[i].reportDescriptor.empty()) {
            error = "interface " + std::to_string(description.interfaces[i].number) + " has no report descriptor";
            return std::nullopt;
        }
        if (description.interfaces[i].number != static_cast<int>(i)) {
            error = "interfaces must be numbered 0, 1, 2, ... without gaps";
            return std::nullopt;
        }
    }
    if (description.interfaces.empty()) {
        error = "no interface: give --recording or --descriptor";
        return std::nullopt;
    }
    description.manufacturerIndex = description.strings.count(1) ? 1 : 0;
    description.productIndex = description.strings.count(2) ? 2 : 0;
    description.serialIndex = description.strings.count(3) ? 3 : 0;
    return description;
}

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

} // namespace

std::vector<std::uint8_t> DeviceDescriptor(const DeviceDescription& description)
{
    std::vector<std::uint8_t> d { 18, 0x01 };
    Put16(d, 0x0200); // bcdUSB
    d.insert(d.end(), { 0, 0, 0, 64 }); // class in the interfaces; ep0 64 bytes
    Put16(d, description.vendorId);
    Put16(d, description.productId);
    Put16(d, description.bcdDevice);
    d.push_back(static_cast<std::uint8_t>(description.manufacturerIndex));
    d.push_back(static_cast<std::uint8_t>(description.productIndex));
    d.push_back(static_cast<std::uint8_t>(description.serialIndex));
    d.push_back(1); // one configuration
    return d;
}

std::vector<std::uint8_t> HidDescriptor(const InterfaceDescription& interface)
{
    std::vector<std::uint8_t> d { 9, 0x21 };
    Put16(d, 0x0111);
    d.insert(d.end(), { 0, 1, 0x22 });
    Put16(d, static_cast<unsigned>(interface.reportDescriptor.size()));
    return d;
}

std::uint8_t InEndpointAddress(std::size_t position)
{
    return static_cast<std::uint8_t>(0x81 + position);
}

std::uint8_t OutEndpointAddress(std::size_t position)
{
    return static_cast<std::uint8_t>(0x01 + position);
}

std::uint16_t MaxPacketSize(const InterfaceDescription& interface)
{
    // One report per packet, however long the reports the device sends are.
    std::size_t longest = 64;
    for (const auto& r : interface.reports)
        longest = std::max(longest, r.bytes.size());
    for (const auto& [id, f] : interface.features)
        longest = std::max(longest, f.size());
    return static_cast<std::uint16_t>(std::min<std::size_t>(longest, 1024));
}

std::vector<std::uint8_t> ConfigurationDescriptor(const DeviceDescription& description)
{
    std::vector<std::uint8_t> d { 9, 0x02, 0, 0, static_cast<std::uint8_t>(description.interfaces.size()), 1, 0, 0x80,
        50 };
    for (std::size_t i = 0; i < description.interfaces.size(); ++i) {
        const auto& interface = description.interfaces[i];
        const std::uint8_t endpoints = interface.outEndpoint ? 2 : 1;
        d.insert(d.end(), { 9, 0x04, static_cast<std::uint8_t>(interface.number), 0, endpoints, 0x03, 0, 0, 0 });
        const auto hid = HidDescriptor(interface);
        d.insert(d.end(), hid.begin(), hid.end());
        // High speed: bInterval 4 polls every 2^(4-1) microframes, once a millisecond.
        d.insert(d.end(), { 7, 0x05, InEndpointAddress(i), 0x03 });
        Put16(d, MaxPacketSize(interface));
        d.push_back(4);
        if (interface.outEndpoint) {
            d.insert(d.end(), { 7, 0x05, OutEndpointAddress(i), 0x03 });
            Put16(d, MaxPacketSize(interface));
            d.push_back(4);
        }
    }
    d[2] = static_cast<std::uint8_t>(d.size());
    d[3] = static_cast<std::uint8_t>(d.size() >> 8);
    return d;
}

} // namespace tavik::emulator
