#pragma once
// Placement of the main window's panels and its display modes: docking of the
// menu bar, key panel and work view, panel toggles, full screen, edge buttons.
// The main window owns one layout object and forwards the commands below to it;
// the layout reaches the panels through the main window (CTavikDlg::Panels()).
// All calls run on the GUI thread.

#include <QSize>

#include <cstdint>

namespace tavik {

class IMainLayout {
public:
    virtual ~IMainLayout() = default;

    // Once, after the panels exist: the first placement and visibility.
    virtual void InitialLayout() = 0;
    virtual void Relayout() = 0;
    virtual void PlaceEdgeButtons() = 0;

    // The main window's client area changed size / the window moved.
    virtual void OnResize(QSize clientSize) = 0;
    virtual void OnMove() = 0;

    virtual void OnFullScreen(std::intptr_t lParam) = 0; // CMD_FULL_SCREEN
    virtual void OnToggleMenuBar() = 0; // CMD_TOGGLE_MENU_BAR
    virtual void OnToggleKeyPanel() = 0; // CMD_TOGGLE_KEY_PANEL
    virtual void OnToggleToolBar() = 0; // CMD_TOGGLE_TOOL_BAR
    virtual void OnEdgeButton(std::intptr_t edgeCode) = 0; // UM_EDGE_BUTTON
    virtual void OnEdgeLock(std::intptr_t lock) = 0; // UM_EDGE_LOCK
};

} // namespace tavik
