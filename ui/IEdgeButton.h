#pragma once
// What the main window's layout needs from an edge button (CRetractButtonDlg).
// The button posts UM_EDGE_BUTTON with its edge code to the main window itself.

#include <cstdint>

class QWidget;

namespace tavik {

class IEdgeButton {
public:
    virtual ~IEdgeButton() = default;

    virtual QWidget* Widget() = 0;
    virtual void SetLockFlag(std::uint8_t locked) = 0;
    virtual std::uint8_t LockFlag() const = 0;
};

} // namespace tavik
