#pragma once
// The canvas cursor: a pen drawn at 32 x 32 with alpha, its tip (the hot spot) at (0, 0).

#include <QCursor>

namespace tavik {

QCursor MakeCanvasCursor();

}  // namespace tavik
