#include "CanvasCursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavik {

QCursor MakeCanvasCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen lying from the bottom right to the tip in the top-left corner.
        painter.translate(0.5, 0.5);
        painter.rotate(45.0);  // +x now runs down and right from the tip
        QPainterPath tip;
        tip.moveTo(0, 0);
        tip.lineTo(9, -3.5);
        tip.lineTo(9, 3.5);
        tip.closeSubpath();
        painter.setPen(QPen(QColor(40, 40, 40), 1.0));
        painter.setBrush(QColor(230, 200, 150));
        painter.drawPath(tip);
        painter.setBrush(QColor(30, 90, 230));
        painter.drawRect(QRectF(9, -3.5, 26, 7));
        painter.setBrush(QColor(40, 40, 40));
        painter.drawEllipse(QPointF(0.8, 0), 1.2, 1.2);
    }
    return QCursor(pixmap, 0, 0);
}

}  // namespace tavik
