#pragma once
// A picture of a window as the screen shows it: its own client area with the
// visible top-level windows it owns (tool bar, slider, data window) drawn over
// it where they stand, each under a plain title strip.

#include <QImage>

class QWidget;

namespace tavik {

QImage RenderWithOwnedWindows(QWidget& window);

} // namespace tavik
