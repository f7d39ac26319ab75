#include "views/WheelDial.h"

#include <QPainter>
#include <QPen>
#include <cmath>

namespace tavik {

namespace {

// A point at `fraction` of the radius along angle `theta` (clockwise from twelve
// o'clock), computed in single precision and truncated toward zero.
QPoint PointOnDial(int r, float fraction, float theta)
{
    const float radius = static_cast<float>(r);
    const float x = radius + fraction * radius * std::sin(theta);
    const float y = radius - fraction * radius * std::cos(theta);
    return { static_cast<int>(x), static_cast<int>(y) };
}

} // namespace

void DrawWheelDial(QImage& image, int wheelTotal)
{
    const int w = image.width();
    const int h = image.height();
    const int r = w / 2;
    image.fill(Qt::white);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Integer coordinates name pixel centres, as in the dial's original drawing model.
    painter.translate(0.5, 0.5);

    painter.setPen(QPen(dial::kScale, 1));
    for (int a = 0; a < 360; a += 30) {
        const float theta = static_cast<float>(a) / 180.0f * dial::kPi;
        painter.drawLine(PointOnDial(r, 1.0f, theta), PointOnDial(r, 0.85f, theta));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(0, 0, w, h));

    const float phi = static_cast<float>(wheelTotal * 30) / 180.0f * dial::kPi;
    painter.setPen(QPen(dial::kNeedle, 1));
    painter.drawLine(QPoint(r, r), PointOnDial(r, 0.8f, phi));
}

} // namespace tavik
