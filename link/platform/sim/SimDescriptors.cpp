#include "link/platform/sim/SimDescriptors.h"

#include <initializer_list>

namespace tavik {

namespace {

void Add(std::vector<std::uint8_t>& d, std::initializer_list<std::uint8_t> bytes)
{
    d.insert(d.end(), bytes);
}

// A Report Count item: one byte when it fits, else two.
void AddReportCount(std::vector<std::uint8_t>& d, unsigned count)
{
    if (count <= 0xFF)
        Add(d, { 0x95, static_cast<std::uint8_t>(count) });
    else
        Add(d, { 0x96, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8) });
}

// A pen application (report id 1) opening its stylus collection with the tip,
// barrel, eraser, invert and in-range bits, padded to a byte.
void AddStylusSwitches(std::vector<std::uint8_t>& d)
{
    Add(d,
        {
            0x05, 0x0D, // Usage Page (Digitizers)
            0x09, 0x02, // Usage (Pen)
            0xA1, 0x01, // Collection (Application)
            0x85, 0x01, //   Report ID (1)
            0x09, 0x20, //   Usage (Stylus)
            0xA1, 0x00, //   Collection (Physical)
            0x09, 0x42, //     Usage (Tip Switch)
            0x09, 0x44, //     Usage (Barrel Switch)
            0x09, 0x45, //     Usage (Eraser)
            0x09, 0x3C, //     Usage (Invert)
            0x09, 0x32, //     Usage (In Range)
            0x15, 0x00, //     Logical Minimum (0)
            0x25, 0x01, //     Logical Maximum (1)
            0x75, 0x01, //     Report Size (1)
            0x95, 0x05, //     Report Count (5)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x95, 0x03, //     Report Count (3)
            0x81, 0x03, //     Input (Constant)
        });
}

} // namespace

std::vector<std::uint8_t> SimVendorDescriptor(
    std::uint8_t inputId, std::uint16_t inputLength, std::uint8_t outputId, std::uint16_t outputLength)
{
    std::vector<std::uint8_t> d;
    Add(d, { 0x06, 0x00, 0xFF }); // Usage Page (Vendor 0xFF00)
    Add(d, { 0x09, 0x01 }); // Usage (0x01)
    Add(d, { 0xA1, 0x01 }); // Collection (Application)
    Add(d, { 0x15, 0x00 }); //   Logical Minimum (0)
    Add(d, { 0x26, 0xFF, 0x00 }); //   Logical Maximum (255)
    Add(d, { 0x75, 0x08 }); //   Report Size (8)
    if (inputLength > 1) {
        Add(d, { 0x85, inputId }); //   Report ID
        AddReportCount(d, inputLength - 1u);
        Add(d, { 0x09, 0x01 }); //   Usage (0x01)
        Add(d, { 0x81, 0x02 }); //   Input (Data, Variable, Absolute)
    }
    if (outputLength > 1) {
        if (outputId != inputId || inputLength <= 1)
            Add(d, { 0x85, outputId }); //   Report ID
        AddReportCount(d, outputLength - 1u);
        Add(d, { 0x09, 0x02 }); //   Usage (0x02)
        Add(d, { 0x91, 0x02 }); //   Output (Data, Variable, Absolute)
    }
    Add(d, { 0xC0 }); // End Collection
    return d;
}

std::vector<std::uint8_t> SimPenDescriptor()
{
    std::vector<std::uint8_t> d;
    AddStylusSwitches(d);
    Add(d,
        {
            0x05, 0x01, //     Usage Page (Generic Desktop)
            0x09, 0x30, //     Usage (X)
            0x26, 0xFF, 0x7F, //     Logical Maximum (32767)
            0x75, 0x10, //     Report Size (16)
            0x95, 0x01, //     Report Count (1)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x09, 0x31, //     Usage (Y)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x05, 0x0D, //     Usage Page (Digitizers)
            0x09, 0x30, //     Usage (Tip Pressure)
            0x26, 0xFF, 0x1F, //     Logical Maximum (8191)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x09, 0x3D, //     Usage (X Tilt)
            0x09, 0x3E, //     Usage (Y Tilt)
            0x15, 0x81, //     Logical Minimum (-127)
            0x25, 0x7F, //     Logical Maximum (127)
            0x75, 0x08, //     Report Size (8)
            0x95, 0x02, //     Report Count (2)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0xC0, //   End Collection
            0xC0, // End Collection
        });
    return d;
}

std::vector<std::uint8_t> SimStandardPenDescriptor()
{
    std::vector<std::uint8_t> d;
    AddStylusSwitches(d);
    Add(d,
        {
            0x05, 0x01, //     Usage Page (Generic Desktop)
            0x65, 0x11, //     Unit (SI Linear: cm)
            0x55, 0x0D, //     Unit Exponent (-3)
            0x75, 0x10, //     Report Size (16)
            0x95, 0x01, //     Report Count (1)
            0x09, 0x30, //     Usage (X)
            0x27, 0x70, 0xC6, 0x00, 0x00, //     Logical Maximum (50800)
            0x35, 0x00, //     Physical Minimum (0)
            0x46, 0x38, 0x63, //     Physical Maximum (25400)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x09, 0x31, //     Usage (Y)
            0x26, 0x10, 0x77, //     Logical Maximum (30480)
            0x46, 0x88, 0x3B, //     Physical Maximum (15240)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x65, 0x00, //     Unit (None)
            0x55, 0x00, //     Unit Exponent (0)
            0x45, 0x00, //     Physical Maximum (0)
            0x05, 0x0D, //     Usage Page (Digitizers)
            0x09, 0x30, //     Usage (Tip Pressure)
            0x26, 0xFF, 0x1F, //     Logical Maximum (8191)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0x09, 0x3D, //     Usage (X Tilt)
            0x09, 0x3E, //     Usage (Y Tilt)
            0x15, 0xC4, //     Logical Minimum (-60)
            0x25, 0x3C, //     Logical Maximum (60)
            0x35, 0xC4, //     Physical Minimum (-60)
            0x45, 0x3C, //     Physical Maximum (60)
            0x65, 0x14, //     Unit (English Rotation: degrees)
            0x75, 0x08, //     Report Size (8)
            0x95, 0x02, //     Report Count (2)
            0x81, 0x02, //     Input (Data, Variable, Absolute)
            0xC0, //   End Collection
            0xC0, // End Collection
        });
    return d;
}

} // namespace tavik
