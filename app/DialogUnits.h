#pragma once
// Window layouts are given in dialog units of the usual 8-point dialog font:
// one horizontal unit is 1.5 px and one vertical unit 1.625 px.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

namespace tavik {

inline int DluX(int x)
{
    return static_cast<int>(std::lround(x * 1.5));
}
inline int DluY(int y)
{
    return static_cast<int>(std::lround(y * 1.625));
}

inline QPoint DluPoint(int x, int y)
{
    return { DluX(x), DluY(y) };
}
inline QSize DluSize(int w, int h)
{
    return { DluX(w), DluY(h) };
}

// A control's rectangle: the edges are converted, so neighbours stay flush.
inline QRect DluRect(int x, int y, int w, int h)
{
    return QRect(QPoint(DluX(x), DluY(y)), QPoint(DluX(x + w) - 1, DluY(y + h) - 1));
}

} // namespace tavik
