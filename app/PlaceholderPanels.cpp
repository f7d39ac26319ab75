/*
 * Keeps the latest key, wheel, pen and rate values in atomics and paints them as text. Most
 * setters store first and then queue a repaint, so the paint event, which loads the atomics
 * itself, sees the new value.
 */
#include "PlaceholderPanels.h"

#include <QMetaObject>
#include <QPainter>

namespace tavik {

PlaceholderKeyPanel::PlaceholderKeyPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("131"));
}

void PlaceholderKeyPanel::ScheduleRepaint()
{
    // The queued call runs update() in the widget's own thread, so setters may be called from
    // another one.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PlaceholderKeyPanel::SetPenButtons(int penButtons)
{
    if (penButtons_.exchange(penButtons) != penButtons)
        ScheduleRepaint();
}

void PlaceholderKeyPanel::SetKeyStates(int keyMask, int keyState)
{
    int bits = keyBits_.load();
    // State 1 sets the mask's bits and any other state clears them: 0x5 with mask 0x4 and state 0
    // becomes 0x1.
    bits = keyState == 1 ? (bits | keyMask) : (bits & ~keyMask);
    keyBits_ = bits;
    ScheduleRepaint();
}

void PlaceholderKeyPanel::SetVirtualKey(int virtualKey)
{
    virtualKey_ = virtualKey;
    ScheduleRepaint();
}

void PlaceholderKeyPanel::AddWheelDelta(int delta)
{
    wheel_ += delta;
    ScheduleRepaint();
}

void PlaceholderKeyPanel::ShowReportRate(int reportCount)
{
    rate_ = reportCount;
    ScheduleRepaint();
}

void PlaceholderKeyPanel::ResetWheel()
{
    wheel_ = 0;
    // Updates directly, without the queue, so this belongs on the GUI thread.
    update();
}

void PlaceholderKeyPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setPen(QColor(30, 90, 230));
    const QString lines[] = {
        QStringLiteral("Physics key"), QStringLiteral("0x%1").arg(keyBits_.load(), 6, 16, QLatin1Char('0')),
        QStringLiteral("Virtual key"), QString::number(virtualKey_.load()),
        QStringLiteral("Wheel"),       QString::number(wheel_.load()),
        QStringLiteral("Pen"),         QString::number(penButtons_.load()),
        rate_.load() < 0 ? QString() : QStringLiteral("%1 ps/s").arg(rate_.load()),
    };
    int y = 20;
    for (const QString& line : lines) {
        p.drawText(10, y, line);
        y += 18;
    }
}

}  // namespace tavik
