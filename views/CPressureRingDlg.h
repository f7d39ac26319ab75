#pragma once
// The pressure ring overlay: a frameless, translucent, always-on-top 256 x 256
// window that ignores input and shows one circle centred on the pen. The
// dispatcher thread stamps the ring into the overlay's images and records where
// the window should be; one posted call at a time, at most one per screen
// frame, brings the window there on the GUI thread, however many rings were
// drawn meanwhile. Without a compositing manager the
// transparent pixels would show black, so the window then cuts itself to the
// ring's shape (a window mask) and the ring is drawn without antialiasing.

#include "views/ColorRef.h"
#include "views/RingStamps.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tavik {

class CPressureRingDlg : public QWidget {
public:
    static constexpr int kSize = 256;

    // Created without a parent and hidden, at (0, 0).
    CPressureRingDlg();

    // Dispatcher thread. Draws only when the pressure changed since the last
    // drawn ring and exceeds 5 % of the maximum; a pressure of 0 hides the ring.
    void UpdateRing(std::uint32_t pressure, std::uint32_t maxPressure, ColorRef colour, float penWidth, int x, int y);

    QImage Surface() const; // what the window shows, for tests
    // Whether a placement is still on its way to the window (it waits for the
    // next screen frame when the last one was recent).
    bool PlacementPending() const;
    std::uint32_t LastDrawnPressure() const;
    // Whether the window is cut to the ring's shape (no compositing manager).
    bool Shaped() const { return shaped_.load(std::memory_order_relaxed); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Records where the window should be and posts the call that puts it there,
    // unless one is already on its way. Called with the mutex held.
    void requestPlacementLocked(bool visible, QPoint topLeft);
    // GUI thread: applies the latest request.
    void applyPlacement();
    // GUI thread: moves and shows the window, and cuts it to the ring when shaped.
    void showRing(QPoint topLeft, const std::vector<RingPixel>* outline);

    static constexpr qint64 kFrameMs = 16;

    mutable std::mutex mutex_;
    QImage image_; // the overlay drawn by each accepted step
    QImage surface_; // the copy the window shows
    RingStamps stamps_ { kSize };
    // The outline each image holds (owned by stamps_): the only pixels to clear before the next.
    const std::vector<RingPixel>* imageOutline_ = nullptr;
    const std::vector<RingPixel>* surfaceOutline_ = nullptr;
    bool wantVisible_ = false;
    QPoint wantTopLeft_;
    bool placementPending_ = false;
    std::uint32_t lastPressure_ = 0;
    bool lastPressureTaken_ = false;
    std::atomic<bool> shaped_ { false }; // written on the GUI thread, read when drawing
    QElapsedTimer placed_; // GUI thread: since the last placement
};

} // namespace tavik
