#pragma once
// The corner targets of the canvas: three small rectangles in each corner that
// turn red while a press lands inside one.

#include <QColor>

#include <array>

class QPainter;

namespace tavik {

struct TargetRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    // Left and top inclusive, right and bottom exclusive.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

inline const QColor kTargetIdleColour { 255, 190, 190 };
inline const QColor kTargetPressedColour { 255, 0, 0 };

class CornerTargets {
public:
    static constexpr int kCount = 20; // the last eight stay empty

    // Places the first twelve for a client area of width x height.
    void LayoutTargets(int width, int height);

    // Index of the first target of non-zero width holding the point, or -1.
    int HitTest(int x, int y) const;

    void FillOne(QPainter& painter, int index, const QColor& colour) const;
    // Every target of non-zero width, in order.
    void FillAll(QPainter& painter, const QColor& colour) const;

    const TargetRect& At(int index) const { return rects_[index]; }

private:
    std::array<TargetRect, kCount> rects_ {};
};

} // namespace tavik
