/*
 * Grabs the window, then paints each visible direct child that is a window of its own over the
 * picture, in the order Qt lists the children.
 */
#include "app/WindowSnapshot.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace tavik {

namespace {

constexpr int kTitleStripHeight = 20;

} // namespace

QImage RenderWithOwnedWindows(QWidget& window)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    const QPoint origin = window.geometry().topLeft();
    for (QWidget* owned : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!owned->isWindow() || !owned->isVisible())
            continue;
        // Both corners are screen positions: an owned window at (340, 250) over a window at (300,
        // 200) lands at (40, 50), its strip starting at y 30.
        const QPoint at = owned->geometry().topLeft() - origin;
        const QRect strip(at.x(), at.y() - kTitleStripHeight, owned->width(), kTitleStripHeight);
        painter.fillRect(strip, QColor(225, 225, 225));
        painter.setPen(Qt::black);
        painter.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, owned->windowTitle());
        painter.drawPixmap(at, owned->grab());
        painter.setPen(QColor(160, 160, 160));
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen extends one pixel past the rectangle's size, hence
        // the -1.
        painter.drawRect(strip.united(QRect(at, owned->size())).adjusted(0, 0, -1, -1));
    }
    return image;
}

} // namespace tavik
