#pragma once
// Where the targets of a pen display's accuracy check sit on its screen: a grid whose outer
// rows and columns lie a fixed distance in from the edges, so that the corners, the edges
// and the centre are all tried. The station draws them and the simulated operator taps them,
// from this one definition.

#include <vector>

namespace tavik {

struct TargetPoint {
    double xMm = 0; // from the screen's left edge
    double yMm = 0; // from its top edge
    friend bool operator==(const TargetPoint&, const TargetPoint&) = default;
};

inline constexpr double kTargetInsetMm = 3.5;

// `count` targets (as near a square grid as the count allows, read row by row) on a screen of
// the given size; none when the size or the count is not positive.
std::vector<TargetPoint> TargetGrid(double widthMm, double heightMm, int count, double insetMm = kTargetInsetMm);

} // namespace tavik
