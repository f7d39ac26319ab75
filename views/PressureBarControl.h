#pragma once
// Control 1001: the vertical pressure bar, a bordered static. The dispatcher
// thread sets the bar through Draw (thread-safe); the owner schedules the repaint.
// After a canvas repaint the bar is blank until the next Draw.

#include <QWidget>

#include <atomic>

namespace tavik {

class PressureBarControl : public QWidget {
public:
    explicit PressureBarControl(QWidget* parent);

    // Any thread. Bar height = integer part of pressure / maximum * client height,
    // single precision. A maximum of 0 draws nothing and returns false.
    bool Draw(int maxPressure, int pressure);
    void Blank();

    int BarHeight() const { return barHeight_.load(std::memory_order_relaxed); } // -1 while blank
    int ClientHeight() const { return clientHeight_.load(std::memory_order_relaxed); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::atomic<int> clientHeight_ { 0 };
    std::atomic<int> barHeight_ { -1 };
};

} // namespace tavik
