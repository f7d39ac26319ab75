#include "link/pointer/CursorEmulation.h"

#include <cmath>
#include <limits>

namespace tavik {

namespace {

// Truncates toward zero; values beyond int's range saturate instead of being
// undefined (a position far past the tablet's declared maximum).
std::int32_t Truncate(float value)
{
    constexpr float kMax = 2147483520.0f; // largest float below 2^31
    if (!(value > -kMax))
        return value != value ? 0 : std::numeric_limits<std::int32_t>::min();
    if (value > kMax)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<PointerInput> CursorInputFor(
    const TabletEvent& event, std::uint32_t maxX, std::uint32_t maxY, int screenWidth, int screenHeight)
{
    if (event.kind != Pen)
        return std::nullopt;
    // Without a tablet or screen size there is no meaningful position, and a
    // press or release at an unknown place would be worse than none.
    if (maxX == 0 || maxY == 0 || screenWidth <= 0 || screenHeight <= 0)
        return std::nullopt;

    PointerInput input;
    switch (event.penState) {
    case Hover:
    case PenMove: {
        const float w = static_cast<float>(screenWidth);
        const float h = static_cast<float>(screenHeight);
        const std::int32_t px = Truncate(w / static_cast<float>(maxX) * static_cast<float>(event.x));
        const std::int32_t py = Truncate(h / static_cast<float>(maxY) * static_cast<float>(event.y));
        input.flags = PointerInput::Move | PointerInput::Absolute;
        input.dx = Truncate(static_cast<float>(px) / w * 65535.0f);
        input.dy = Truncate(static_cast<float>(py) / h * 65535.0f);
        return input;
    }
    case PenDown:
        input.flags = PointerInput::LeftDown;
        return input;
    case PenUp:
        input.flags = PointerInput::LeftUp;
        return input;
    default:
        return std::nullopt;
    }
}

} // namespace tavik
