#pragma once
// Stand-ins for the work view and the key panel, used by CreatePanels until the
// real panels take their place. They keep what the main window writes (so the
// command table works end to end), honour the seams' threading rules, and paint
// a plain summary of it.

#include "IKeyPanel.h"
#include "IWorkView.h"

#include <QWidget>

#include <atomic>
#include <mutex>

namespace tavik {

class PlaceholderWorkView final : public QWidget, public IWorkView {
public:
    explicit PlaceholderWorkView(QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetDrawMode(int mode) override { drawMode_ = mode; }
    int DrawMode() const override { return drawMode_; }
    void SetPenColour(const QColor& colour) override { penColour_ = colour; }
    QColor PenColour() const override { return penColour_; }
    void SetLineWidth(int width) override { lineWidth_ = width; }
    int LineWidth() const override { return lineWidth_; }
    void SetCornerTest(int on) override { cornerTest_ = on; }
    int CornerTest() const override { return cornerTest_; }
    void SetSmoothing(int on) override { smoothing_ = on; }
    int Smoothing() const override { return smoothing_; }

    void ShowPenId(int penId) override { penId_ = penId; }
    void OnPenEvent(TabletEvent event) override;

    void ShowDeviceInfo(const TabletInfo& info) override;
    TabletInfo DisplayedDevice() const override;
    void ResetDeviceInfo() override;
    void Clear() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ScheduleRepaint();

    int drawMode_ = 1;
    QColor penColour_ = QColor(255, 0, 0);
    int lineWidth_ = 6;
    int cornerTest_ = 0;
    int smoothing_ = 0;
    std::atomic<int> penId_{0};
    std::atomic<int> penX_{0};
    std::atomic<int> penY_{0};
    std::atomic<int> pressure_{0};
    mutable std::mutex deviceMutex_;
    TabletInfo device_;
    bool deviceReset_ = true;
};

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
