#pragma once
// What the emulated USB device is and does, read from hid-recorder recordings and
// the emulator's options: its ids, one HID interface per recorded device (with its
// report descriptor and the input reports to play, at their recorded times), its
// string descriptors by index, feature report answers, and the faults it shows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavik::emulator {

struct TimedReport {
    std::int64_t timeUs = 0; // since the interface started
    std::vector<std::uint8_t> bytes;
};

struct InterfaceDescription {
    int number = 0;
    std::vector<std::uint8_t> reportDescriptor;
    std::vector<TimedReport> reports;
    bool outEndpoint = false; // output reports over an interrupt OUT endpoint, not SET_REPORT
    // The reports start once an output report beginning with these bytes arrived;
    // empty: as soon as the host polls.
    std::vector<std::uint8_t> startCommand;
    std::map<std::uint8_t, std::vector<std::uint8_t>> features; // by report id, id byte first
};

// A request the device is to fail by leaving the bus instead of answering it.
struct UnplugTrigger {
    enum class Kind { None, String, Feature, Output, Report } kind = Kind::None;
    int value = 0; // string index, feature report id, or the number of input reports sent
};

struct DeviceDescription {
    std::uint16_t vendorId = 0x1209;
    std::uint16_t productId = 0x0001;
    std::uint16_t bcdDevice = 0x0100;
    // String descriptors by index, their text bytes (UTF-16LE) without the header.
    // Index 0 (the languages) is always answered; any index not here is refused.
    std::map<int, std::vector<std::uint8_t>> strings;
    int manufacturerIndex = 0;
    int productIndex = 0;
    int serialIndex = 0;
    std::vector<int> silentStrings; // asked, never answered
    std::vector<InterfaceDescription> interfaces; // in interface-number order
    bool loop = false; // play the reports again from the top when they end
    UnplugTrigger unplugOn;
    std::string udc = "dummy_udc.0";
};

// Builds the device from the command line (see Usage()); `error` says what is wrong.
std::optional<DeviceDescription> ParseDeviceDescription(const std::vector<std::string>& args, std::string& error);
const char* Usage();

// The standard and HID descriptors the device answers with.
std::vector<std::uint8_t> DeviceDescriptor(const DeviceDescription& description);
std::vector<std::uint8_t> ConfigurationDescriptor(const DeviceDescription& description);
std::vector<std::uint8_t> HidDescriptor(const InterfaceDescription& interface);
// Interrupt endpoints: IN 0x81 + i, OUT 0x01 + i for the i-th interface.
std::uint8_t InEndpointAddress(std::size_t position);
std::uint8_t OutEndpointAddress(std::size_t position);
std::uint16_t MaxPacketSize(const InterfaceDescription& interface);

} // namespace tavik::emulator
