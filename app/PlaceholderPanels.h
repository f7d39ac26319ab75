#pragma once
// A stand-in for the key panel, used by CreatePanels until the
// real panels take their place. It keeps what the main window writes (so the
// command table works end to end), honours the seam's threading rules, and paints
// a plain summary of it.

#include "IKeyPanel.h"

#include <QWidget>

#include <atomic>

namespace tavik {

class PlaceholderKeyPanel final : public QWidget, public IKeyPanel {
public:
    explicit PlaceholderKeyPanel(QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetPenButtons(int penButtons) override;
    void SetKeyStates(int keyMask, int keyState) override;
    void SetVirtualKey(int virtualKey) override;
    void AddWheelDelta(int delta) override;
    void ShowReportRate(int reportCount) override;
    void ResetWheel() override;
    int WheelTotal() const override { return wheel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ScheduleRepaint();

    std::atomic<int> penButtons_{0};
    std::atomic<int> keyBits_{0};
    std::atomic<int> virtualKey_{0};
    std::atomic<int> wheel_{0};
    std::atomic<int> rate_{-1};
};

}  // namespace tavik
