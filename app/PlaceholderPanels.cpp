#include "PlaceholderPanels.h"

#include <QMetaObject>
#include <QPainter>

namespace tavik {

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

PlaceholderWorkView::PlaceholderWorkView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("154"));
}

void PlaceholderWorkView::ScheduleRepaint()
{
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PlaceholderWorkView::OnPenEvent(TabletEvent event)
{
    penX_ = event.x;
    penY_ = event.y;
    pressure_ = event.pressure;
    ScheduleRepaint();
}

void PlaceholderWorkView::ShowDeviceInfo(const TabletInfo& info)
{
    {
        std::lock_guard lock(deviceMutex_);
        device_ = info;
        deviceReset_ = false;
    }
    ScheduleRepaint();
}

TabletInfo PlaceholderWorkView::DisplayedDevice() const
{
    std::lock_guard lock(deviceMutex_);
    return device_;
}

void PlaceholderWorkView::ResetDeviceInfo()
{
    {
        std::lock_guard lock(deviceMutex_);
        deviceReset_ = true;
    }
    ScheduleRepaint();
}

void PlaceholderWorkView::Clear()
{
    ScheduleRepaint();
}

void PlaceholderWorkView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(217, 217, 217));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    TabletInfo device;
    bool reset = false;
    {
        std::lock_guard lock(deviceMutex_);
        device = device_;
        reset = deviceReset_;
    }
    const auto value = [reset](const std::string& s) { return reset ? QStringLiteral("NULL") : Text(s); };
    const QString lines[] = {
        QStringLiteral("Device: %1").arg(value(device.GetProductName())),
        QStringLiteral("VID: %1   PID: %2").arg(value(device.GetVendorIdText()), value(device.GetProductIdText())),
        QStringLiteral("Max pressure: %1").arg(reset ? QStringLiteral("NULL") : QString::number(device.maxPressure)),
        QStringLiteral("X %1  Y %2  Pressure %3").arg(penX_.load()).arg(penY_.load()).arg(pressure_.load()),
    };
    p.setPen(QColor(38, 37, 37));
    int y = 24;
    for (const QString& line : lines) {
        p.drawText(12, y, line);
        y += 20;
    }
}

PlaceholderKeyPanel::PlaceholderKeyPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("131"));
}

void PlaceholderKeyPanel::ScheduleRepaint()
{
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
