#pragma once
// What the X11 window manager has made of a top-level window, read from the
// WM_STATE property it keeps on the windows it manages (ICCCM 4.1.3.1).

class QWidget;

namespace tavik {

enum class WindowManagerState {
    NotX11, // another platform: no window manager to ask
    Unmanaged, // no WM_STATE: not (or no longer) managed
    Withdrawn,
    Normal,
    Iconic,
};

WindowManagerState WindowManagerStateOf(const QWidget& window);

// Managed: shown or iconic.
inline bool IsManaged(WindowManagerState state)
{
    return state == WindowManagerState::Normal || state == WindowManagerState::Iconic;
}

} // namespace tavik
