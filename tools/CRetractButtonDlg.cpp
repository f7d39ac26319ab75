/*
 * Draws a slim tab, cut to a trapezoid by a window mask, and turns a left click on it into a
 * posted UM_EDGE_BUTTON message carrying the edge code. Create() needs the shape to be set
 * already, since it builds the mask from it. Painting and the mouse handlers share the lock flag,
 * which selects the body colour and holds back the click.
 */
#include "tools/CRetractButtonDlg.h"

#include "ui/Messages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace tavik {

CRetractButtonDlg::CRetractButtonDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("149"));
}

QPolygon CRetractButtonDlg::Outline(int shape)
{
    // Both tabs are 64 by 8 pixels; the long side lies on the window edge at 0 and the opposite
    // side is 5 pixels shorter at each end.
    if (shape == Horizontal)
        return QPolygon({ QPoint(0, 0), QPoint(64, 0), QPoint(59, 8), QPoint(5, 8) });
    if (shape == Vertical)
        return QPolygon({ QPoint(0, 0), QPoint(8, 5), QPoint(8, 59), QPoint(0, 64) });
    return {};
}

void CRetractButtonDlg::Create()
{
    const QPolygon outline = Outline(shape_);
    if (!outline.isEmpty())
        setMask(QRegion(outline));
    // A lock flag set before Create() is lost here.
    pressed_ = 0;
    lockFlag_ = 0;
}

void CRetractButtonDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), lockFlag_ ? kLockedBody : kUnlockedBody);
    if (shape_ != Vertical && shape_ != Horizontal)
        return;
    painter.setPen(kGrip);
    const auto dot = [&](int along, int across) {
        painter.drawPoint(shape_ == Vertical ? QPoint(across, along) : QPoint(along, across));
    };
    // Two centred rows of grip dots: 14 from 12 to 51, then 10 from 18 to 45.
    for (int along = 12; along <= 51; along += 3)
        dot(along, 3);
    for (int along = 18; along <= 45; along += 3)
        dot(along, 6);
}

void CRetractButtonDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = 1;
    QWidget::mousePressEvent(event);
}

void CRetractButtonDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // While locked nothing is reported and the press is kept: the first release
    // after unlocking reports the click.
    if (event->button() == Qt::LeftButton && pressed_ == 1 && lockFlag_ == 0) {
        QObject* target = target_;
        if (target == nullptr && parentWidget() != nullptr)
            target = parentWidget()->parentWidget();
        PostWindowMessage(target, UM_EDGE_BUTTON, edgeCode_, 0);
        pressed_ = 0;
    }
    QWidget::mouseReleaseEvent(event);
}

void CRetractButtonDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Accepted here so that Qt does not pass these keys on to the parent widget.
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavik
