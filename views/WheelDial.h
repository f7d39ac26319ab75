#pragma once
// The key panel's wheel dial: twelve ticks, a rim and a needle turned 30 degrees per step.

#include <QColor>
#include <QImage>

namespace tavik {

namespace dial {
inline const QColor kScale { 7, 180, 237 };
inline const QColor kNeedle { 166, 46, 22 };
// The dial's own value of pi, in single precision, so that truncated end points
// land on the same pixels as they always have.
inline constexpr float kPi = 3.1415925f;
} // namespace dial

// Draws the dial for `wheelTotal` steps over the whole of `image` (w x h, centre
// (w/2, w/2)); a negative total turns the needle anticlockwise.
void DrawWheelDial(QImage& image, int wheelTotal);

} // namespace tavik
