#pragma once
// What the main window needs from the floating tool bar (CLockDlg).

class QWidget;

namespace tavik {

class IToolBar {
public:
    virtual ~IToolBar() = default;

    virtual QWidget* Widget() = 0;
    // True while the tool bar is active after activation by a mouse click.
    // Read on the dispatcher thread: back it with an atomic.
    virtual bool IsClickActive() const = 0;
};

} // namespace tavik
