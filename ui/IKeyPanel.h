#pragma once
// What the main window needs from the key panel (CKeyPanelDlg).
//
// Threads: SetPenButtons, SetKeyStates, SetVirtualKey, AddWheelDelta and
// ShowReportRate are called on the dispatcher thread (AddWheelDelta also from
// the keypad tool's reader), so they must not touch widgets directly: store the
// value and post the repaint. ResetWheel runs on the GUI thread.

class QWidget;

namespace tavik {

class IKeyPanel {
public:
    virtual ~IKeyPanel() = default;

    virtual QWidget* Widget() = 0;

    virtual void SetPenButtons(int penButtons) = 0;
    virtual void SetKeyStates(int keyMask, int keyState) = 0;
    virtual void SetVirtualKey(int virtualKey) = 0;
    virtual void AddWheelDelta(int delta) = 0;
    // Shows "%d ps/s" with the pen reports counted since the previous display.
    virtual void ShowReportRate(int reportCount) = 0;
    virtual void ResetWheel() = 0;
    virtual int WheelTotal() const = 0;
};

} // namespace tavik
