/*
 * Draws one pen step as a thin line, a pressure-wide line or a dot, and returns the touched area
 * for the caller. Steps without pressure draw nothing and return an empty rectangle.
 */
#include "views/DrawingModes.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace tavik {

namespace {

QRect SegmentBounds(QPoint from, QPoint to, float width)
{
    // Half the width, rounded up, plus two pixels for soft edges: width 6 gives 5. Normalizing
    // first keeps strokes running left or up from yielding a negative size.
    const int margin = static_cast<int>(std::ceil(width / 2.0f)) + 2;
    return QRect(from, to).normalized().adjusted(-margin, -margin, margin + 1, margin + 1);
}

} // namespace

float PressureLineWidth(std::uint16_t pressure, std::uint32_t maxPressure, int lineWidth)
{
    // Callers must rule out a maximum of 0, which would give infinity or NaN here.
    return static_cast<float>(lineWidth) * (static_cast<float>(pressure) / static_cast<float>(maxPressure));
}

int DotRadius(std::uint16_t pressure, std::uint32_t maxPressure, int lineWidth)
{
    const double scaled = static_cast<double>(pressure) / static_cast<double>(maxPressure) * lineWidth;
    const int t = static_cast<int>(scaled);
    // At width 6, full pressure gives 4 and half gives 2; the added 2 keeps the faintest dot at
    // radius 1.
    return (t + 2) / 2;
}

void UsePixelCentres(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The shift adds up, so call this once per painter.
    painter.translate(0.5, 0.5);
}

QRect DrawSingleLine(QPainter& painter, const DrawStep& step)
{
    if (step.pressure == 0)
        return {};
    if (step.smoothing)
        UsePixelCentres(painter);
    painter.setPen(QPen(step.colour, 1.0));
    painter.drawLine(step.from, step.to);
    return SegmentBounds(step.from, step.to, 1.0f);
}

QRect DrawPressureLine(QPainter& painter, const DrawStep& step)
{
    if (step.pressure == 0 || step.maxPressure == 0)
        return {};
    if (step.smoothing) {
        UsePixelCentres(painter);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    const float width = PressureLineWidth(step.pressure, step.maxPressure, step.lineWidth);
    // Width 0 would make Qt's pen cosmetic (1 px); a zero-wide pen draws nothing.
    if (!(width > 0.0f) || !std::isfinite(width))
        return {};
    painter.setPen(QPen(step.colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(step.from, step.to);
    return SegmentBounds(step.from, step.to, width);
}

QRect DrawDot(QPainter& painter, const DrawStep& step)
{
    if (step.pressure == 0 || step.maxPressure == 0)
        return {};
    UsePixelCentres(painter);
    const int r = DotRadius(step.pressure, step.maxPressure, step.lineWidth);
    painter.setPen(Qt::NoPen);
    painter.setBrush(step.colour);
    painter.drawEllipse(QRect(step.to.x() - r, step.to.y() - r, 2 * r, 2 * r));
    // Two spare pixels on each side: radius 4 reports 13 x 13 for an 8-pixel circle.
    return QRect(step.to.x() - r - 2, step.to.y() - r - 2, 2 * r + 5, 2 * r + 5);
}

} // namespace tavik
