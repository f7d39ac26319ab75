#pragma once
// Colours travel as colour references: red in the lowest byte, then green, then blue.

#include <QColor>

#include <cstdint>

namespace tavik {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue)
{
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

// Always fully opaque: the drawing steps paint with alpha 255.
inline QColor ColorRefToQColor(ColorRef ref)
{
    return QColor(
        static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

inline ColorRef QColorToColorRef(const QColor& colour)
{
    return MakeColorRef(colour.red(), colour.green(), colour.blue());
}

} // namespace tavik
