/*
 * Implements the work view, key panel and tool bar interfaces without real widgets, so Widget()
 * returns null. Settings keep their last value, while pen events, key states and rates are
 * appended to vectors that tests compare in order of arrival. In the work view the device info is
 * guarded by a mutex and two counters are atomic, so those can be used across threads; the other
 * members have no such protection.
 */
#pragma once
// Recording stand-ins for the panels the main window talks to.

#include "ui/IKeyPanel.h"
#include "ui/IToolBar.h"
#include "ui/IWorkView.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace tavik::test {

class RecordingWorkView : public IWorkView {
public:
    QWidget* Widget() override { return nullptr; }
    void SetDrawMode(int mode) override { drawMode = mode; }
    int DrawMode() const override { return drawMode; }
    void SetPenColour(const QColor& colour) override { penColour = colour; }
    QColor PenColour() const override { return penColour; }
    void SetLineWidth(int width) override { lineWidth = width; }
    int LineWidth() const override { return lineWidth; }
    void SetCornerTest(int on) override { cornerTest = on; }
    int CornerTest() const override { return cornerTest; }
    void SetSmoothing(int on) override { smoothing = on; }
    int Smoothing() const override { return smoothing; }
    void ShowPenId(int penId) override { penIds.push_back(penId); }
    void OnPenEvent(TabletEvent event) override { penEvents.push_back(event); }
    // The count rises after the info is stored, so a reader that sees the new count and then calls
    // DisplayedDevice() gets that info or a later one.
    void ShowDeviceInfo(const TabletInfo& info) override
    {
        std::lock_guard lock(mutex);
        shown = info;
        ++showCount;
    }
    TabletInfo DisplayedDevice() const override
    {
        std::lock_guard lock(mutex);
        return shown;
    }
    // Leaves shown as it is, so a test cannot detect a reset through this fake.
    void ResetDeviceInfo() override { }
    void Clear() override { ++clears; }

    int drawMode = 1;
    QColor penColour = Qt::red;
    int lineWidth = 6;
    int cornerTest = 0;
    int smoothing = 0;
    std::vector<int> penIds;
    std::vector<TabletEvent> penEvents;
    // Mutable because the const DisplayedDevice() locks it too. Reading shown directly bypasses
    // the lock.
    mutable std::mutex mutex;
    TabletInfo shown;
    std::atomic<int> showCount { 0 };
    std::atomic<int> clears { 0 };
};

class RecordingKeyPanel : public IKeyPanel {
public:
    QWidget* Widget() override { return nullptr; }
    void SetPenButtons(int penButtons) override { this->penButtons.push_back(penButtons); }
    void SetKeyStates(int keyMask, int keyState) override { keyStates.push_back({ keyMask, keyState }); }
    void SetVirtualKey(int virtualKey) override { virtualKeys.push_back(virtualKey); }
    void AddWheelDelta(int delta) override { wheel += delta; }
    void ShowReportRate(int reportCount) override { rates.push_back(reportCount); }
    void ResetWheel() override { wheel = 0; }
    int WheelTotal() const override { return wheel; }

    std::vector<int> penButtons;
    std::vector<std::pair<int, int>> keyStates;
    std::vector<int> virtualKeys;
    std::vector<int> rates;
    // A running sum, not a history: after ResetWheel() the earlier steps are gone.
    int wheel = 0;
};

class FakeToolBar : public IToolBar {
public:
    QWidget* Widget() override { return nullptr; }
    bool IsClickActive() const override { return active; }
    bool active = false;
};

} // namespace tavik::test
