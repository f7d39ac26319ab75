#pragma once
// Dialog units to pixels. Window and control positions in the window designs are
// given in dialog units of the usual 8-point dialog font: one horizontal unit is
// 1.5 px and one vertical unit 1.625 px. Every conversion goes through here.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavik {

// Rounded to the nearest pixel, halves away from zero.
constexpr int DluToPxX(int x)
{
    return x >= 0 ? (x * 3 + 1) / 2 : -((-x * 3 + 1) / 2);
}

constexpr int DluToPxY(int y)
{
    return y >= 0 ? (y * 13 + 4) / 8 : -((-y * 13 + 4) / 8);
}

inline QPoint DluPoint(int x, int y)
{
    return { DluToPxX(x), DluToPxY(y) };
}

inline QSize DluSize(int width, int height)
{
    return { DluToPxX(width), DluToPxY(height) };
}

// A control placed at (x, y) with size width x height, all in dialog units.
inline QRect DluRect(int x, int y, int width, int height)
{
    return { DluPoint(x, y), DluSize(width, height) };
}

} // namespace tavik
