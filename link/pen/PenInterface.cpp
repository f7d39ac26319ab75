/*
 * Parses a report descriptor into the ranges and features of a pen tablet, and applies that test
 * to the enumerated interfaces to find the usable ones. FindPenInterfaces goes through
 * PenInterfaceAt, which reads the descriptor bytes and hands them to PenInterfaceFromDescriptor.
 * An unreadable or unsuitable descriptor just drops that interface, and the search goes on.
 */
#include "link/pen/PenInterface.h"

#include <algorithm>

namespace tavik {

namespace {

// 0 stands for a missing field or a maximum that is not positive; larger maxima are capped at
// INT32_MAX.
std::int32_t Max32(const RoleField* f)
{
    if (f == nullptr || f->location.logicalMax <= 0)
        return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(f->location.logicalMax, INT32_MAX));
}

} // namespace

std::optional<PenInterface> PenInterfaceFromDescriptor(std::span<const std::uint8_t> descriptor)
{
    ReportDescriptor parsed;
    if (ParseHidReportDescriptor(descriptor, parsed).error != DescriptorError::None)
        return std::nullopt;
    PenInterface pen;
    pen.map = MapDigitizer(parsed);
    const RoleField* x = pen.map.Find(DigitizerRole::X);
    const RoleField* y = pen.map.Find(DigitizerRole::Y);
    if (!pen.map.HasPen() || x == nullptr || y == nullptr)
        return std::nullopt;
    pen.numbered = parsed.numbered;
    pen.maxX = Max32(x);
    pen.maxY = Max32(y);
    pen.maxPressure = Max32(pen.map.Find(DigitizerRole::Pressure));
    // The size needs both axes; with just one, hasSize stays false and both lengths stay 0.
    if (x->hasPhysical && y->hasPhysical) {
        pen.hasSize = true;
        pen.widthMm = x->physicalHigh - x->physicalLow;
        pen.heightMm = y->physicalHigh - y->physicalLow;
    }
    if (const RoleField* t = pen.map.Find(DigitizerRole::TiltX))
        pen.tiltX = *t;
    if (const RoleField* t = pen.map.Find(DigitizerRole::TiltY))
        pen.tiltY = *t;
    pen.hasEraser = pen.map.Find(DigitizerRole::Eraser) != nullptr || pen.map.Find(DigitizerRole::Invert) != nullptr;
    return pen;
}

std::shared_ptr<const PenInterface> PenInterfaceAt(HidPlatform& platform, const std::string& path)
{
    std::vector<std::uint8_t> descriptor;
    if (!platform.ReadReportDescriptor(path, descriptor))
        return nullptr;
    auto pen = PenInterfaceFromDescriptor(descriptor);
    return pen ? std::make_shared<const PenInterface>(std::move(*pen)) : nullptr;
}

std::vector<PenInterfaceCandidate> FindPenInterfaces(HidPlatform& platform)
{
    std::vector<PenInterfaceCandidate> found;
    for (const HidInterfaceInfo& info : platform.EnumerateInterfaces()) {
        if (info.path.empty())
            continue;
        if (auto pen = PenInterfaceAt(platform, info.path))
            found.push_back({ info.path, std::move(pen) });
    }
    return found;
}

double PhysicalValue(const RoleField& f, std::int64_t value)
{
    const FieldLocation& at = f.location;
    // An empty logical range would divide by zero below, so the raw value is returned.
    if (!f.hasPhysical || at.logicalMax <= at.logicalMin)
        return static_cast<double>(value);
    // Linear scaling: with logical 0 to 180 on physical -90 to 90, the value 45 lies at 0.25 and
    // gives -45.
    const double fraction
        = static_cast<double>(value - at.logicalMin) / static_cast<double>(at.logicalMax - at.logicalMin);
    return f.physicalLow + fraction * (f.physicalHigh - f.physicalLow);
}

} // namespace tavik
