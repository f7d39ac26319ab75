#pragma once
// A plain docking layout used until the full layout takes its place: menu bar
// across the top (68 px), key panel down the left (128 px), work view filling
// the rest; the panel toggles hide and show the docked panels, full screen
// switches the window state, and edge codes toggle the matching panel.

#include "IMainLayout.h"

namespace tavik {

class CTavikDlg;

class PlaceholderLayout final : public IMainLayout {
public:
    explicit PlaceholderLayout(CTavikDlg& mainDlg) : main_(mainDlg) {}

    void InitialLayout() override;
    void Relayout() override;
    void PlaceEdgeButtons() override {}
    void OnResize(QSize clientSize) override;
    void OnMove() override {}
    void OnFullScreen(std::intptr_t lParam) override;
    void OnToggleMenuBar() override;
    void OnToggleKeyPanel() override;
    void OnToggleToolBar() override;
    void OnEdgeButton(std::intptr_t edgeCode) override;
    void OnEdgeLock(std::intptr_t lock) override;

private:
    CTavikDlg& main_;
};

}  // namespace tavik
