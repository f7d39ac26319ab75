#include "views/PressureBarControl.h"

#include "views/ScreenMapping.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace tavik {

namespace {

constexpr int kBorder = 1;
const QColor kBarColour { 255, 0, 255 };

} // namespace

PressureBarControl::PressureBarControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // a plain static: presses reach the canvas
}

bool PressureBarControl::Draw(int maxPressure, int pressure)
{
    if (maxPressure == 0)
        return false;
    const float ratio = static_cast<float>(pressure) / static_cast<float>(maxPressure);
    const int height = TruncateToInt(ratio * static_cast<float>(ClientHeight()));
    // A negative height (negative maximum from a broken device) shows an empty bar.
    barHeight_.store(height < 0 ? 0 : height, std::memory_order_relaxed);
    return true;
}

void PressureBarControl::Blank()
{
    barHeight_.store(-1, std::memory_order_relaxed);
}

void PressureBarControl::resizeEvent(QResizeEvent* event)
{
    clientHeight_.store(std::max(0, event->size().height() - 2 * kBorder), std::memory_order_relaxed);
    QWidget::resizeEvent(event);
}

void PressureBarControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect();
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    if (BarHeight() < 0)
        return; // blank: the canvas shows through
    const QRect client = frame.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const int bar = std::min(BarHeight(), client.height()); // above the maximum: full bar
    painter.setClipRect(client);
    painter.fillRect(client, Qt::white);
    painter.fillRect(QRect(client.left(), client.bottom() + 1 - bar, client.width(), bar), kBarColour);
}

} // namespace tavik
