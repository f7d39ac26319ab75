/*
 * Keeps the canvas image together with a record of what has changed on it, under one mutex.
 * Drawing, clearing and target presses alter the image and then report an area to DamageLocked,
 * which asks for a repaint if none is pending. The painting side calls TakeDamage to collect the
 * areas and re-arm that request, then Compose to copy the image out. Methods ending in Locked
 * expect the caller to hold the mutex already.
 */
#include "views/StrokeLayer.h"

#include <QPainter>
#include <QPen>

#include <utility>

namespace tavik {

namespace {
const QColor kDiagonalColour { 177, 177, 177 };
}

StrokeLayer::StrokeLayer(std::function<void()> requestRepaint)
    : requestRepaint_(std::move(requestRepaint))
{
}

void StrokeLayer::Clear()
{
    std::lock_guard lock(mutex_);
    RenderBackgroundLocked();
    DamageLocked(image_.rect());
}

bool StrokeLayer::Draw(int mode, const DrawStep& step)
{
    std::lock_guard lock(mutex_);
    const QPoint to = step.to;
    // A null image has zero width and height, so no point is inside before the first Resize.
    const bool inside = to.x() >= 0 && to.y() >= 0 && to.x() < image_.width() && to.y() < image_.height();
    if (!inside || mode < DrawModeSingleLine || mode > DrawModeDots)
        return inside;
    QPainter painter(&image_);
    QRect touched;
    if (mode == DrawModeSingleLine)
        touched = DrawSingleLine(painter, step);
    else if (mode == DrawModePressureLine)
        touched = DrawPressureLine(painter, step);
    else
        touched = DrawDot(painter, step);
    if (!touched.isEmpty())
        DamageLocked(touched);
    return true;
}

void StrokeLayer::MarkBarDamaged()
{
    std::lock_guard lock(mutex_);
    damage_.bar = true;
    // The empty rectangle adds no canvas area; the call is made just to request the repaint.
    DamageLocked(QRect());
}

void StrokeLayer::LayOutTargets(QSize size)
{
    std::lock_guard lock(mutex_);
    targets_.LayoutTargets(size.width(), size.height());
}

void StrokeLayer::Resize(QSize size)
{
    std::lock_guard lock(mutex_);
    const bool empty = size.width() <= 0 || size.height() <= 0;
    // Targets are laid out before the background is rendered, since that may fill them. An empty
    // size keeps the previous layout.
    if (!empty)
        targets_.LayoutTargets(size.width(), size.height());
    image_ = empty ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
    RenderBackgroundLocked();
    // Just the area is dropped; a bar change and an outstanding repaint request survive the
    // resize.
    damage_.area = QRect();
}

void StrokeLayer::PressTarget(QPoint at)
{
    std::lock_guard lock(mutex_);
    const int index = targets_.HitTest(at.x(), at.y());
    if (index < 0 || image_.isNull())
        return;
    QPainter painter(&image_);
    targets_.FillOne(painter, index, kTargetPressedColour);
    DamageLocked(image_.rect());
}

void StrokeLayer::ReleaseTargets()
{
    std::lock_guard lock(mutex_);
    if (image_.isNull())
        return;
    QPainter painter(&image_);
    targets_.FillAll(painter, kTargetIdleColour);
    DamageLocked(image_.rect());
}

StrokeLayer::Damage StrokeLayer::TakeDamage()
{
    std::lock_guard lock(mutex_);
    // Flag and damage are reset under the same lock, so a change arriving afterwards posts a new
    // request and is not lost.
    repaintRequested_ = false;
    return std::exchange(damage_, Damage {});
}

void StrokeLayer::Compose(QPainter& painter, const QRect& area) const
{
    std::lock_guard lock(mutex_);
    if (!image_.isNull())
        painter.drawImage(area, image_, area);
}

QImage StrokeLayer::Copy() const
{
    std::lock_guard lock(mutex_);
    // A deep copy, so later strokes do not show in the returned image.
    return image_.copy();
}

void StrokeLayer::RenderBackgroundLocked()
{
    if (image_.isNull())
        return;
    image_.fill(Qt::white);
    QPainter painter(&image_);
    const int w = image_.width();
    const int h = image_.height();
    {
        painter.save();
        // The pixel-centre setup is confined to the diagonals by save and restore; the targets
        // below are filled without it.
        UsePixelCentres(painter);
        painter.setPen(QPen(kDiagonalColour, 1.0));
        painter.drawLine(0, 0, w, h);
        painter.drawLine(w, 0, 0, h);
        painter.restore();
    }
    if (CornerTest() != 0)
        targets_.FillAll(painter, kTargetIdleColour);
}

void StrokeLayer::DamageLocked(const QRect& area)
{
    if (!area.isEmpty())
        damage_.area |= area;
    if (repaintRequested_)
        return;
    // Set before the callback and cleared by TakeDamage, so ten steps between two repaints merge
    // their areas but post once. The mutex is not recursive: a callback that re-entered the layer
    // would deadlock.
    repaintRequested_ = true;
    requestRepaint_();
}

} // namespace tavik
