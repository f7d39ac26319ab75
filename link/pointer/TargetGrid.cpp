#include "link/pointer/TargetGrid.h"

#include <cmath>

namespace tavik {

std::vector<TargetPoint> TargetGrid(double widthMm, double heightMm, int count, double insetMm)
{
    std::vector<TargetPoint> targets;
    if (!(widthMm > 2 * insetMm) || !(heightMm > 2 * insetMm) || count <= 0)
        return targets;
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + cols - 1) / cols;
    // One row or column sits in the middle; more spread from one inset edge to the other.
    const auto along = [insetMm](double size, int i, int n) {
        return n == 1 ? size / 2 : insetMm + (size - 2 * insetMm) * i / (n - 1);
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols && static_cast<int>(targets.size()) < count; ++c)
            targets.push_back({ along(widthMm, c, cols), along(heightMm, r, rows) });
    }
    return targets;
}

} // namespace tavik
