/*
 * Lays out the corner targets from the canvas size, then finds and fills them by index. Until
 * LayoutTargets has run every rectangle is empty, so nothing is hit or painted.
 */
#include "views/CornerTargets.h"

#include <QPainter>

namespace tavik {

void CornerTargets::LayoutTargets(int width, int height)
{
    const int w = width;
    const int h = height;
    // The odd widths of targets 2 and 8 are part of the layout operators know.
    rects_[0] = { 0, 0, 18, 18 };
    rects_[1] = { 20, 0, 38, 18 };
    // On a narrow canvas the groups overlap: at width 100 target 3 starts at 42, inside target 2.
    rects_[2] = { 40, 0, 60, 18 };
    rects_[3] = { w - 58, 0, w - 40, 18 };
    rects_[4] = { w - 38, 0, w - 20, 18 };
    rects_[5] = { w - 18, 0, w, 18 };
    rects_[6] = { 0, h - 18, 24, h };
    rects_[7] = { 26, h - 18, 50, h };
    rects_[8] = { 52, h - 18, 78, h };
    rects_[9] = { w - 76, h - 18, w - 52, h };
    rects_[10] = { w - 50, h - 18, w - 26, h };
    rects_[11] = { w - 24, h - 18, w, h };
}

int CornerTargets::HitTest(int x, int y) const
{
    // Where targets overlap the lowest index wins, although FillAll paints the higher one on top.
    for (int i = 0; i < kCount; ++i) {
        if (rects_[i].Contains(x, y))
            return rects_[i].Width() > 0 ? i : -1;
    }
    return -1;
}

void CornerTargets::FillOne(QPainter& painter, int index, const QColor& colour) const
{
    const TargetRect& r = rects_[index];
    if (r.Width() > 0)
        painter.fillRect(QRect(r.left, r.top, r.Width(), r.bottom - r.top), colour);
}

void CornerTargets::FillAll(QPainter& painter, const QColor& colour) const
{
    for (int i = 0; i < kCount; ++i)
        FillOne(painter, i, colour);
}

} // namespace tavik
