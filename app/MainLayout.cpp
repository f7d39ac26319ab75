/*
 * Computes the geometry of the docked panels from the main window's size and from which panels are
 * shown. InitialLayout places everything once; after that, resizes and panel toggles lead to
 * Relayout, which ends by placing the edge buttons inside the work view. Full screen and the edge
 * buttons do not toggle panels themselves but post the toggle commands to the main window. Panels
 * that are null are skipped.
 */
#include "app/MainLayout.h"

#include "app/MainPanels.h"
#include "ui/Messages.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavik {

QWidget* MainLayout::menuBar() const
{
    return panels_.menuBar;
}

QWidget* MainLayout::workView() const
{
    return panels_.workView != nullptr ? panels_.workView->Widget() : nullptr;
}

QWidget* MainLayout::keyPanel() const
{
    return panels_.keyPanel != nullptr ? panels_.keyPanel->Widget() : nullptr;
}

// Tests isHidden rather than isVisible: a child of a window not yet on screen is not visible, and
// its room in the layout would be lost.
bool MainLayout::shown(const QWidget* panel)
{
    return panel != nullptr && !panel->isHidden();
}

void MainLayout::InitialLayout()
{
    const int w = window_.width();
    const int h = window_.height();
    // The first placement is one pixel off the docked one in both directions.
    if (QWidget* bar = menuBar()) {
        bar->setGeometry(0, 0, w, kMenuBarHeight);
        bar->show();
        bar->setFocus(); // the bar's function keys work from the start
    }
    if (QWidget* view = workView()) {
        view->setGeometry(kKeyPanelWidth, kInitialTop, w - kKeyPanelWidth, h - kInitialHeightReduction);
        view->show();
        panels_.workView->ResetDeviceInfo();
    }
    if (QWidget* panel = keyPanel()) {
        panel->setGeometry(0, kInitialTop, kKeyPanelWidth, h - kInitialHeightReduction);
        panel->show();
    }
    if (panels_.slider != nullptr)
        panels_.slider->hide();
    if (panels_.keypadTool != nullptr)
        panels_.keypadTool->hide();
    for (IEdgeButton* edge : { panels_.topEdge, panels_.leftEdge }) {
        if (edge != nullptr) {
            edge->Widget()->raise();
            edge->Widget()->hide();
        }
    }
    if (panels_.toolBar != nullptr) {
        QWidget* bar = panels_.toolBar->Widget();
        bar->move(kToolBarStart);
        bar->show();
    }
    // Comes last because the positions derive from the work view's size, set above.
    PlaceEdgeButtons();
}

void MainLayout::Relayout()
{
    const int w = window_.width();
    const int h = window_.height();
    // Hidden panels are placed too; only their visibility decides the work view's room.
    if (QWidget* bar = menuBar()) {
        bar->setGeometry(0, 0, w, kMenuBarHeight);
        bar->update();
    }
    // A hidden menu bar or key panel gives its room to the work view. In a 1000 x 700 window with
    // both shown the view gets (129, 69, 871, 631); with the key panel hidden it starts at x = 0
    // and is 1000 wide.
    const int top = shown(menuBar()) ? kDockedTop : 0;
    if (QWidget* view = workView()) {
        const int x = shown(keyPanel()) ? kDockedLeft : 0;
        view->setGeometry(x, top, w - x, h - top);
        view->update();
    }
    if (QWidget* panel = keyPanel()) {
        panel->setGeometry(0, top, kKeyPanelWidth, h - top);
        panel->update();
    }
    PlaceEdgeButtons();
}

void MainLayout::PlaceEdgeButtons()
{
    // Positions are relative to the work view, the buttons' parent. The left button is centred,
    // its offset being half its length: a view 600 high puts it at y = 300 - 48 = 252. The top
    // button starts right of the middle: a view 800 wide puts it at x = 400 + 126 = 526.
    const QWidget* view = workView();
    const QSize client = view != nullptr ? view->size() : QSize();
    if (panels_.leftEdge != nullptr) {
        panels_.leftEdge->Widget()->setGeometry(0, client.height() / 2 - kLeftEdgeOffset, kEdgeThickness, kEdgeLength);
    }
    if (panels_.topEdge != nullptr)
        panels_.topEdge->Widget()->setGeometry(client.width() / 2 + kTopEdgeOffset, 0, kEdgeLength, kEdgeThickness);
}

void MainLayout::OnResize(QSize clientSize)
{
    // A minimised window reports an empty client area: keep the layout for its return.
    if (clientSize.width() > 0 && clientSize.height() > 0)
        Relayout();
}

void MainLayout::OnMove()
{
    PlaceEdgeButtons();
}

void MainLayout::OnToggleMenuBar()
{
    QWidget* bar = menuBar();
    if (bar == nullptr)
        return;
    // Flips the bar's own flag. Relayout must follow the flip, since it reads the new state to
    // decide where the work view starts.
    bar->setVisible(bar->isHidden());
    if (bar->isHidden())
        bar->move(0, -bar->height());
    Relayout();
}

void MainLayout::OnToggleKeyPanel()
{
    QWidget* panel = keyPanel();
    if (panel == nullptr)
        return;
    panel->setVisible(panel->isHidden());
    if (panel->isHidden())
        panel->setGeometry(-panel->width(), 0, panel->width(), panel->height() - kInitialHeightReduction);
    Relayout();
}

void MainLayout::OnToggleToolBar()
{
    // The tool bar floats and takes no room in the main window, so no relayout is needed.
    if (panels_.toolBar == nullptr)
        return;
    QWidget* bar = panels_.toolBar->Widget();
    bar->setVisible(bar->isHidden());
}

void MainLayout::OnFullScreen(std::intptr_t lParam)
{
    // The panel toggles are posted so that they run once the window has its new size.
    if (fullScreen_ == 0) {
        if (lParam == KEY_ARG_ESCAPE)
            return; // Esc only leaves full screen
        // Saved before the switch; afterwards geometry() would give the full-screen rectangle.
        savedRect_ = window_.geometry();
        fullScreen_ = 1;
        window_.showFullScreen();
        // The posted commands flip a panel rather than hide it, so one that is already hidden must
        // get none or it would appear.
        if (shown(menuBar()))
            PostMainCommand(&window_, CMD_TOGGLE_MENU_BAR);
        if (shown(keyPanel()))
            PostMainCommand(&window_, CMD_TOGGLE_KEY_PANEL);
    } else {
        fullScreen_ = 0;
        window_.showNormal();
        window_.setGeometry(savedRect_);
        // Leaving brings back both panels, including one that was already hidden when full screen
        // began.
        if (!shown(menuBar()))
            PostMainCommand(&window_, CMD_TOGGLE_MENU_BAR);
        if (!shown(keyPanel()))
            PostMainCommand(&window_, CMD_TOGGLE_KEY_PANEL);
    }
}

void MainLayout::OnEdgeButton(std::intptr_t edgeCode)
{
    // Any other edge code is ignored.
    if (edgeCode == EDGE_CODE_TOP)
        PostMainCommand(&window_, CMD_TOGGLE_MENU_BAR);
    else if (edgeCode == EDGE_CODE_LEFT)
        PostMainCommand(&window_, CMD_TOGGLE_KEY_PANEL);
}

void MainLayout::OnEdgeLock(std::intptr_t lock)
{
    for (IEdgeButton* edge : { panels_.leftEdge, panels_.topEdge }) {
        if (edge == nullptr)
            continue;
        // The range is checked before narrowing: 256 cut to eight bits would pass for 0. Other
        // values leave the flag as it was.
        if (lock == 0 || lock == 1)
            edge->SetLockFlag(static_cast<std::uint8_t>(lock));
        edge->Widget()->update(); // repaint in the locked or unlocked colour either way
    }
}

} // namespace tavik
