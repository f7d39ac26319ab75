#include "CPressureRingDlg.h"
#include "ThreadHandOff.h"

#include "DrawingModes.h"
#include "ScreenMapping.h"

#include <QPainter>
#include <QPen>

namespace tavik {

CPressureRingDlg::CPressureRingDlg()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
            | Qt::WindowDoesNotAcceptFocus)
    , image_(kSize, kSize, QImage::Format_ARGB32_Premultiplied)
    , surface_(kSize, kSize, QImage::Format_ARGB32_Premultiplied)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false); // an overlay left on screen never keeps the program alive
    setAttribute(Qt::WA_TransparentForMouseEvents);
    image_.fill(Qt::transparent);
    surface_.fill(Qt::transparent);
    setGeometry(0, 0, kSize, kSize);
    setFixedSize(kSize, kSize);
}

void CPressureRingDlg::UpdateRing(
    std::uint32_t pressure, std::uint32_t maxPressure, ColorRef colour, float penWidth, int x, int y)
{
    const int w = kSize;
    const int h = kSize;
    if (pressure == 0) {
        PostCall(this, [this] { hide(); });
        return;
    }
    // p / 0 has no ring size; such a call changes nothing.
    if (maxPressure == 0)
        return;

    std::lock_guard lock(mutex_);
    const float ratio = static_cast<float>(pressure) / static_cast<float>(maxPressure);
    if (!lastPressureTaken_) {
        lastPressureTaken_ = true;
        lastPressure_ = pressure;
    }
    if (!(static_cast<double>(ratio) > 0.05) || pressure == lastPressure_)
        return;

    lastPressure_ = pressure;
    const int rr = TruncateToInt((static_cast<float>(w) - 2.0f * penWidth) * ratio * 0.5f);
    // The overlay is cleared only when a ring is drawn into it: nobody sees it otherwise.
    image_.fill(QColor(255, 255, 255, 0));
    {
        QPainter painter(&image_);
        UsePixelCentres(painter);
        painter.setPen(QPen(ColorRefToQColor(colour), penWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(w / 2 - rr, h / 2 - rr, 2 * rr, 2 * rr));
    }
    std::swap(surface_, image_);

    const QPoint topLeft(x - w / 2, y - h / 2);
    PostCall(this, [this, topLeft] {
        move(topLeft);
        show();
        update();
    });
}

QImage CPressureRingDlg::Surface() const
{
    std::lock_guard lock(mutex_);
    return surface_.copy();
}

std::uint32_t CPressureRingDlg::LastDrawnPressure() const
{
    std::lock_guard lock(mutex_);
    return lastPressure_;
}

void CPressureRingDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    std::lock_guard lock(mutex_);
    painter.drawImage(0, 0, surface_);
}

} // namespace tavik
