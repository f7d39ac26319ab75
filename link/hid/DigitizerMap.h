#pragma once
// The pen and pad fields of a parsed report descriptor, each with the role a
// tablet tester reads it for: position, pressure, tip and barrel switches,
// tilt, serial, pad buttons and wheel.

#include "link/hid/ReportDescriptor.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavik {

enum class DigitizerRole : std::uint8_t {
    X,
    Y,
    Pressure,
    Tip,
    InRange,
    Barrel1,
    Barrel2,
    Eraser,
    Invert,
    TiltX,
    TiltY,
    Twist,
    ScanTime,
    Serial,
    Battery,
    Button,
    Wheel,
};

// "x", "pressure", "inRange", "button", ...
std::string_view DigitizerRoleName(DigitizerRole role);

// One value of an input item that has a role.
struct RoleField {
    DigitizerRole role = DigitizerRole::X;
    std::uint16_t button = 0; // the Button usage (1 = first button) of a Button role
    std::uint32_t usage = 0; // as declared, vendor page included
    FieldLocation location;
    bool nullState = false;
    bool relative = false;
    std::int64_t physicalMin = 0, physicalMax = 0;
    std::uint32_t unit = 0;
    std::int32_t unitExponent = 0;
    std::int32_t application = -1; // index of the enclosing application collection
    std::size_t field = 0; // index into ReportDescriptor::fields

    // The physical range in millimetres (x, y) or degrees (tilt, twist); false
    // when the unit is not a length or an angle, or the range is missing or
    // implausible. Callers then work in logical units.
    bool hasPhysical = false;
    double physicalLow = 0, physicalHigh = 0;
};

// An array input of pad buttons: each of its `count` values names one button
// held (by its index from the logical minimum into the item's usages), or
// none; several values let several buttons be held at once.
struct ButtonArrayField {
    FieldLocation location; // of the first value; value k sits at location.Value(k)
    std::uint32_t count = 0;
    // The Button usage (1 = first button) each index names, 0 for a usage of
    // another page; at most kMaxIndexes.
    std::vector<std::uint16_t> buttons;
    std::int32_t application = -1;
    std::size_t field = 0; // index into ReportDescriptor::fields

    static constexpr std::size_t kMaxIndexes = 256;
    // The button a value names, 0 for none.
    std::uint16_t ButtonOf(std::int64_t value) const
    {
        if (value < location.logicalMin || value > location.logicalMax)
            return 0;
        const auto index = static_cast<std::uint64_t>(value - location.logicalMin);
        return index < buttons.size() ? buttons[index] : 0;
    }
};

struct DigitizerMap {
    std::vector<std::int32_t> penApplications; // Pen or Digitizer application collections
    std::vector<RoleField> fields; // in descriptor order, one per value
    std::vector<ButtonArrayField> buttonArrays; // in descriptor order

    bool HasPen() const { return !penApplications.empty(); }
    // The first field of a role in the pen applications, or nullptr.
    const RoleField* Find(DigitizerRole role) const;
};

DigitizerMap MapDigitizer(const ReportDescriptor& descriptor);

} // namespace tavik
