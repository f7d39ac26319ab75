/*
 * Arranges the main window's panels by plain geometry and turns its layout commands into
 * visibility changes. The panels are looked up afresh in each handler, and null ones are skipped.
 * Toggling the menu bar or key panel ends in Relayout, which works out the positions from what is
 * hidden at that moment. The tool bar takes no part in that geometry, so toggling it moves nothing
 * else.
 */
#include "PlaceholderLayout.h"

#include "CTavikDlg.h"
#include "Messages.h"

namespace tavik {

namespace {

constexpr int kMenuBarHeight = 68;
constexpr int kKeyPanelWidth = 128;

void Toggle(QWidget* w)
{
    if (w != nullptr)
        w->setVisible(!w->isVisible());
}

}  // namespace

void PlaceholderLayout::InitialLayout()
{
    MainPanels& panels = main_.Panels();
    for (QWidget* w : {panels.menuBar, panels.workView ? panels.workView->Widget() : nullptr,
                       panels.keyPanel ? panels.keyPanel->Widget() : nullptr}) {
        if (w != nullptr)
            w->show();
    }
    if (panels.workView != nullptr)
        panels.workView->ResetDeviceInfo();
    Relayout();
}

void PlaceholderLayout::Relayout()
{
    MainPanels& panels = main_.Panels();
    const int w = main_.width();
    const int h = main_.height();
    QWidget* work = panels.workView ? panels.workView->Widget() : nullptr;
    QWidget* keys = panels.keyPanel ? panels.keyPanel->Widget() : nullptr;
    // isHidden() reports an explicit hide, so a panel already told to show keeps its space even
    // while the main window itself is not yet on screen; isVisible() would be false then.
    const bool menuShown = panels.menuBar != nullptr && !panels.menuBar->isHidden();
    const bool keysShown = keys != nullptr && !keys->isHidden();
    const int top = menuShown ? kMenuBarHeight + 1 : 0;
    if (panels.menuBar != nullptr)
        panels.menuBar->setGeometry(0, 0, w, kMenuBarHeight);
    if (work != nullptr) {
        const int left = keysShown ? kKeyPanelWidth + 1 : 0;
        // With both panels shown in a 1000 x 700 window, left is 129 and top is 69, so the work
        // view gets 871 x 631. The extra 1 leaves a one-pixel gap beside each panel.
        work->setGeometry(left, top, w - left, h - top);
    }
    if (keys != nullptr)
        keys->setGeometry(0, top, kKeyPanelWidth, h - top);
}

void PlaceholderLayout::OnResize(QSize clientSize)
{
    if (clientSize.width() > 0 && clientSize.height() > 0)
        Relayout();
}

void PlaceholderLayout::OnFullScreen(std::intptr_t lParam)
{
    if (main_.isFullScreen()) {
        // Any request leaves full screen, but Escape never enters it.
        main_.showNormal();
    } else if (lParam != KEY_ARG_ESCAPE) {
        main_.showFullScreen();
    }
}

void PlaceholderLayout::OnToggleMenuBar()
{
    Toggle(main_.Panels().menuBar);
    Relayout();
}

void PlaceholderLayout::OnToggleKeyPanel()
{
    IKeyPanel* keys = main_.Panels().keyPanel;
    Toggle(keys ? keys->Widget() : nullptr);
    Relayout();
}

void PlaceholderLayout::OnToggleToolBar()
{
    IToolBar* bar = main_.Panels().toolBar;
    Toggle(bar ? bar->Widget() : nullptr);
}

void PlaceholderLayout::OnEdgeButton(std::intptr_t edgeCode)
{
    if (edgeCode == EDGE_CODE_TOP)
        PostMainCommand(&main_, CMD_TOGGLE_MENU_BAR);
    else if (edgeCode == EDGE_CODE_LEFT)
        PostMainCommand(&main_, CMD_TOGGLE_KEY_PANEL);
}

void PlaceholderLayout::OnEdgeLock(std::intptr_t lock)
{
    MainPanels& panels = main_.Panels();
    for (IEdgeButton* button : {panels.leftEdge, panels.topEdge}) {
        if (button == nullptr)
            continue;
        // Other values keep the current lock flag and only repaint the buttons.
        if (lock == 0 || lock == 1)
            button->SetLockFlag(static_cast<std::uint8_t>(lock));
        if (button->Widget() != nullptr)
            button->Widget()->update();
    }
}

}  // namespace tavik
