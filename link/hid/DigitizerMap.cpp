/*
 * Picks out of a parsed report descriptor the inputs that describe a pen or its pad. MapDigitizer
 * first gathers the pen applications, then climbs from each input field through its parent
 * collections to decide whether it belongs to a pen, a pad or a finger. Variable fields are split
 * into single values, which PenRole classifies and SetPhysical gives a range in millimetres or
 * degrees where the unit allows it; array fields go to AddButtonArray. The map refers to the
 * descriptor by index, so those indexes hold only for the descriptor it was built from.
 */
#include "link/hid/DigitizerMap.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavik {

namespace {

constexpr std::uint32_t kPageDesktop = 0x01;
constexpr std::uint32_t kPageButton = 0x09;
constexpr std::uint32_t kPageDigitizer = 0x0D;
constexpr std::uint32_t kPageVendorDigitizer = 0xFF0D; // shipping pens use it for the standard usages
constexpr std::uint32_t kApplicationCollection = 1;
constexpr std::uint16_t kUsageDigitizer = 0x01;
constexpr std::uint16_t kUsagePen = 0x02;
constexpr std::uint16_t kUsageFinger = 0x22;
constexpr std::uint16_t kUsageTabletFunctionKeys = 0x39;

// Moves vendor digitizer usages onto the standard page, so one set of comparisons serves both;
// usages of other pages pass through unchanged.
std::uint32_t Normalized(std::uint32_t usage)
{
    return usage >> 16 == kPageVendorDigitizer ? HidUsage(kPageDigitizer, usage) : usage;
}

std::optional<DigitizerRole> PenRole(std::uint32_t usage)
{
    switch (Normalized(usage)) {
    case HidUsage(kPageDesktop, 0x30):
        return DigitizerRole::X;
    case HidUsage(kPageDesktop, 0x31):
        return DigitizerRole::Y;
    case HidUsage(kPageDesktop, 0x38):
        return DigitizerRole::Wheel;
    case HidUsage(kPageDigitizer, 0x30):
        return DigitizerRole::Pressure;
    case HidUsage(kPageDigitizer, 0x42):
        return DigitizerRole::Tip;
    case HidUsage(kPageDigitizer, 0x32):
        return DigitizerRole::InRange;
    case HidUsage(kPageDigitizer, 0x44):
        return DigitizerRole::Barrel1;
    case HidUsage(kPageDigitizer, 0x5A):
        return DigitizerRole::Barrel2;
    case HidUsage(kPageDigitizer, 0x45):
        return DigitizerRole::Eraser;
    case HidUsage(kPageDigitizer, 0x3C):
        return DigitizerRole::Invert;
    case HidUsage(kPageDigitizer, 0x3D):
        return DigitizerRole::TiltX;
    case HidUsage(kPageDigitizer, 0x3E):
        return DigitizerRole::TiltY;
    case HidUsage(kPageDigitizer, 0x41):
        return DigitizerRole::Twist;
    case HidUsage(kPageDigitizer, 0x56):
        return DigitizerRole::ScanTime;
    case HidUsage(kPageDigitizer, 0x5B):
        return DigitizerRole::Serial;
    case HidUsage(kPageDigitizer, 0x3B):
        return DigitizerRole::Battery;
    default:
        break;
    }
    // Usage 0 of the Button page means no button, so it gets no role. The button number is not
    // part of the role; callers take it from the low 16 bits of the usage.
    if (usage >> 16 == kPageButton && (usage & 0xFFFF) != 0)
        return DigitizerRole::Button;
    return std::nullopt;
}

// Reads one four-bit field of a HID unit as a signed number: 0x7 is 7, 0x8 is -8 and 0xF is -1.
int Nibble(std::uint32_t unit, int index)
{
    const auto n = static_cast<int>((unit >> (4 * index)) & 0xF);
    return n & 8 ? n - 16 : n;
}

// Powers of ten up to 10^22 are exact, and one division rounds correctly: the same on every
// C library, where std::pow may be an ulp off (MinGW's is), which shows in printed millimetres.
double PowerOfTen(std::int32_t exponent)
{
    if (exponent < -22 || exponent > 22)
        return std::pow(10.0, exponent);
    // The loop runs as often as the exponent's absolute value, since only one of its two
    // conditions can hold: -2 builds 100 and then returns 1 / 100.
    double power = 1.0;
    for (std::int32_t i = 0; i < exponent || i < -exponent; ++i)
        power *= 10.0;
    return exponent < 0 ? 1.0 / power : power;
}

// Multiplier from physical units to mm (length) or degrees (rotation); 0 when
// the unit is neither a plain length nor a plain angle.
double PhysicalScale(std::uint32_t unit, std::int32_t exponent, bool angle)
{
    // The low nibble names the unit system and the next one the power of length or angle, which
    // has to be 1. Any higher nibble brings in mass, time or another quantity, so areas and speeds
    // are turned away here.
    if ((unit & ~0xFFu) != 0 || Nibble(unit, 1) != 1)
        return 0;
    const int system = Nibble(unit, 0);
    const double power = PowerOfTen(exponent);
    // Unit 0x11 with exponent -3 gives 10 * 0.001 = 0.01 mm per count, so a physical maximum of
    // 21000 is 210 mm.
    if (!angle && system == 1)
        return 10.0 * power; // cm
    if (!angle && system == 3)
        return 25.4 * power; // inch
    if (angle && system == 2)
        return 180.0 / 3.14159265358979323846 * power; // radian
    if (angle && system == 4)
        return power; // degree
    return 0;
}

void SetPhysical(RoleField& r)
{
    const bool angle
        = r.role == DigitizerRole::TiltX || r.role == DigitizerRole::TiltY || r.role == DigitizerRole::Twist;
    const bool length = r.role == DigitizerRole::X || r.role == DigitizerRole::Y;
    // Roles such as pressure have no length or angle to convert, and an empty or reversed range
    // has no usable span. In each early return hasPhysical stays false and the raw physical values
    // remain in the field.
    if ((!angle && !length) || r.physicalMax <= r.physicalMin)
        return;
    const double scale = PhysicalScale(r.unit, r.unitExponent, angle);
    const double low = static_cast<double>(r.physicalMin) * scale;
    const double high = static_cast<double>(r.physicalMax) * scale;
    const double limit = angle ? 720.0 : 5000.0; // wider than any pen or display
    // A scale of 0 means the unit did not fit the role, for example an angle unit on X.
    if (scale <= 0 || high - low <= 0 || high - low > limit)
        return;
    r.hasPhysical = true;
    r.physicalLow = low;
    r.physicalHigh = high;
}

// An array input whose usages include pad buttons; other arrays (keyboard
// keys, vendor codes) have no role.
void AddButtonArray(DigitizerMap& map, const HidField& f, std::size_t index, std::int32_t application)
{
    // The location describes one value of the array, so its size is the width of a single index,
    // accepted from 1 to 32 bits.
    if (f.location.size == 0 || f.location.size > 32 || f.count == 0 || f.location.logicalMax < f.location.logicalMin)
        return;
    ButtonArrayField a;
    bool anyButton = false;
    const std::size_t n = std::min(f.usages.size(), ButtonArrayField::kMaxIndexes);
    for (std::size_t u = 0; u < n; ++u) {
        const std::uint32_t usage = f.usages[u];
        const bool button = usage >> 16 == kPageButton && (usage & 0xFFFF) != 0;
        // A usage from another page still takes a place, as 0, because ButtonOf finds a button by
        // its position. Skipping it would shift every later button by one.
        a.buttons.push_back(button ? static_cast<std::uint16_t>(usage & 0xFFFF) : 0);
        anyButton = anyButton || button;
    }
    // Without a single button the array is a keyboard or vendor list, and nothing is added to the
    // map.
    if (!anyButton)
        return;
    a.location = f.location;
    a.count = f.count;
    a.application = application;
    a.field = index;
    map.buttonArrays.push_back(std::move(a));
}

} // namespace

std::string_view DigitizerRoleName(DigitizerRole role)
{
    // Indexed by the enum's value, so the names have to stay in the order of DigitizerRole, and a
    // new role needs its name at the same position.
    static constexpr std::string_view kNames[] = { "x", "y", "pressure", "tip", "inRange", "barrel1", "barrel2",
        "eraser", "invert", "tiltX", "tiltY", "twist", "scanTime", "serial", "battery", "button", "wheel" };
    return kNames[static_cast<std::size_t>(role)];
}

const RoleField* DigitizerMap::Find(DigitizerRole role) const
{
    for (const auto& f : fields)
        if (f.role == role)
            return &f;
    return nullptr;
}

DigitizerMap MapDigitizer(const ReportDescriptor& d)
{
    DigitizerMap map;
    const auto usageOf = [&](std::int32_t c) { return Normalized(d.collections[static_cast<std::size_t>(c)].usage); };
    // This pass has to finish before the fields are visited, because the test for a pen field
    // looks its application up in penApplications.
    for (std::size_t c = 0; c < d.collections.size(); ++c) {
        const auto& col = d.collections[c];
        const auto usage = Normalized(col.usage);
        if (col.type == kApplicationCollection
            && (usage == HidUsage(kPageDigitizer, kUsagePen) || usage == HidUsage(kPageDigitizer, kUsageDigitizer)))
            map.penApplications.push_back(static_cast<std::int32_t>(c));
    }

    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        const auto& f = d.fields[i];
        if (f.kind != ReportKind::Input || f.IsConstant() || f.collection < 0)
            continue;
        // Where the field sits: its application, and whether a pad or a finger collection encloses it.
        std::int32_t application = -1;
        bool pad = false, finger = false;
        // Climbs from the innermost collection to the root, which ends the walk with a negative
        // parent. Pad and finger may be found at any level.
        for (std::int32_t c = f.collection; c >= 0; c = d.collections[static_cast<std::size_t>(c)].parent) {
            const auto usage = usageOf(c);
            pad = pad || usage == HidUsage(kPageDigitizer, kUsageTabletFunctionKeys);
            finger = finger || usage == HidUsage(kPageDigitizer, kUsageFinger);
            // Only the first application met is kept, so with nested ones the field belongs to the
            // innermost.
            if (application < 0 && d.collections[static_cast<std::size_t>(c)].type == kApplicationCollection)
                application = c;
        }
        bool inPen = false;
        for (auto a : map.penApplications)
            inPen = inPen || a == application;
        // A finger collection rules a field out even inside a pen application, which keeps touch
        // coordinates from being taken for the pen's.
        if (finger || (!inPen && !pad))
            continue;

        if (!f.IsVariable()) {
            AddButtonArray(map, f, i, application);
            continue;
        }

        // One field can carry several roles: with count 2 and usages X and Y, value 0 becomes an X
        // entry and value 1 a Y entry, each with its own location.
        for (std::uint32_t v = 0; v < f.count; ++v) {
            const std::uint32_t usage = f.UsageAt(v);
            const auto role = PenRole(usage);
            if (!role)
                continue;
            // Outside a pen application a pad contributes just its buttons and wheel; an X or Y
            // found there is not a pen position.
            if (pad && !inPen && *role != DigitizerRole::Button && *role != DigitizerRole::Wheel)
                continue;
            RoleField r;
            r.role = *role;
            r.button = *role == DigitizerRole::Button ? static_cast<std::uint16_t>(usage & 0xFFFF) : 0;
            r.usage = usage;
            r.location = f.location.Value(v);
            r.nullState = f.HasNullState();
            r.relative = f.IsRelative();
            r.physicalMin = f.physicalMin;
            r.physicalMax = f.physicalMax;
            r.unit = f.unit;
            r.unitExponent = f.unitExponent;
            r.application = application;
            r.field = i;
            SetPhysical(r);
            map.fields.push_back(r);
        }
    }
    return map;
}

} // namespace tavik
