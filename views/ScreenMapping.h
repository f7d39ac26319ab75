#pragma once
// Where the canvas sits on the screen, for mapping pen points from the dispatcher
// thread. The GUI thread refreshes the values (move, resize, screen change); the
// dispatcher only reads them. Tests pin them to fixed values.

#include <QPoint>
#include <QSize>

#include <atomic>
#include <cstdint>

class QWidget;

namespace tavik {

struct ScreenSnapshot {
    int screenWidth = 0;
    int screenHeight = 0;
    int originX = 0; // the canvas client origin in screen coordinates
    int originY = 0;
};

class ScreenMapping {
public:
    // GUI thread: reads the primary screen size and the widget's global origin,
    // unless the values are pinned.
    void Refresh(const QWidget& canvas);
    void Pin(QSize screen, QPoint canvasOrigin);

    ScreenSnapshot Snapshot() const;

private:
    std::atomic<bool> pinned_ { false };
    std::atomic<int> screenWidth_ { 0 };
    std::atomic<int> screenHeight_ { 0 };
    std::atomic<int> originX_ { 0 };
    std::atomic<int> originY_ { 0 };
};

// Truncation of a single-precision value towards zero, with the x86 result for
// values that have no int form (NaN, infinities, out of range): INT32_MIN. An
// unfilled device record (maximum 0) thus maps far outside every canvas.
std::int32_t TruncateToInt(float value);

// Screen to canvas client coordinates: a plain 32-bit subtraction that wraps.
std::int32_t ScreenToClient(std::int32_t screen, std::int32_t origin);

} // namespace tavik
