#pragma once
// The pressure ring overlay: a frameless, translucent, always-on-top 256 x 256
// window that ignores input and shows one circle centred on the pen. The
// dispatcher thread draws into the overlay's images; moving, showing and hiding
// the window are posted to the GUI thread.

#include "ColorRef.h"

#include <QImage>
#include <QWidget>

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
    std::uint32_t LastDrawnPressure() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::mutex mutex_;
    QImage image_; // the overlay drawn by each accepted step
    QImage surface_; // the copy the window shows
    std::uint32_t lastPressure_ = 0;
    bool lastPressureTaken_ = false;
};

} // namespace tavik
