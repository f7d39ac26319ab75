#pragma once
// Where the main window's panels go: the initial docking, relayout on resize,
// panel toggles, full screen, and the edge buttons inside the work view.

#include "ui/IMainLayout.h"

#include <QRect>

class QWidget;

namespace tavik {

struct MainPanels;

class MainLayout : public IMainLayout {
public:
    static constexpr int kMenuBarHeight = 68;
    static constexpr int kKeyPanelWidth = 128;
    static constexpr int kInitialTop = 70;
    static constexpr int kInitialHeightReduction = 68;
    static constexpr int kDockedLeft = 129;
    static constexpr int kDockedTop = 69;
    static constexpr int kEdgeLength = 96;
    static constexpr int kEdgeThickness = 16;
    static constexpr int kLeftEdgeOffset = 48;
    static constexpr int kTopEdgeOffset = 126;
    static constexpr QPoint kToolBarStart { 200, 200 };

    // Both outlive the layout: the main window owns it and the panels.
    MainLayout(QWidget& mainWindow, MainPanels& panels)
        : window_(mainWindow)
        , panels_(panels)
    {
    }

    void InitialLayout() override;
    void Relayout() override;
    void PlaceEdgeButtons() override;
    void OnResize(QSize clientSize) override;
    void OnMove() override;
    void OnFullScreen(std::intptr_t lParam) override;
    void OnToggleMenuBar() override;
    void OnToggleKeyPanel() override;
    void OnToggleToolBar() override;
    void OnEdgeButton(std::intptr_t edgeCode) override;
    void OnEdgeLock(std::intptr_t lock) override;

    bool IsFullScreen() const { return fullScreen_ != 0; }
    QRect SavedRect() const { return savedRect_; }

private:
    QWidget* menuBar() const;
    QWidget* workView() const;
    QWidget* keyPanel() const;
    // A panel counts as visible by its own flag, whatever the main window's state.
    static bool shown(const QWidget* panel);

    QWidget& window_;
    MainPanels& panels_;
    int fullScreen_ = 0;
    QRect savedRect_; // window geometry before full screen
};

} // namespace tavik
