#pragma once
// The canvas's drawing steps for the line, pressure-line and dot modes. Each
// draws one accepted pen step on a painter made for that step and returns the
// area it may have touched (empty when it drew nothing).

#include <QColor>
#include <QPoint>
#include <QRect>

#include <cstdint>

class QPainter;

namespace tavik {

enum DrawMode : int {
    DrawModeSingleLine = 1,
    DrawModePressureLine = 2,
    DrawModeDots = 3,
    DrawModeRing = 4,
};

struct DrawStep {
    QPoint from; // the previous event's stored canvas point
    QPoint to; // the current event's canvas point
    std::uint16_t pressure = 0;
    std::uint32_t maxPressure = 0;
    int lineWidth = 6;
    QColor colour;
    bool smoothing = false;
};

// Width at full pressure scaled by pressure / maximum, single precision.
float PressureLineWidth(std::uint16_t pressure, std::uint32_t maxPressure, int lineWidth);
// Radius (t + 2) / 2 with t the integer part of pressure / maximum * width, double precision.
int DotRadius(std::uint16_t pressure, std::uint32_t maxPressure, int lineWidth);

QRect DrawSingleLine(QPainter& painter, const DrawStep& step);
QRect DrawPressureLine(QPainter& painter, const DrawStep& step);
QRect DrawDot(QPainter& painter, const DrawStep& step);

// Anti-aliased drawing takes pixel centres at integer coordinates, so a line
// through (x, y) covers pixel (x, y) rather than straddling two pixels.
void UsePixelCentres(QPainter& painter);

} // namespace tavik
