// Main window layout: docking, relayout, panel toggles, full screen, edge buttons.
#include "app/MainLayout.h"
#include "app/CLockDlg.h"
#include "app/CMainMenuDlg.h"
#include "app/MainPanels.h"
#include "tests/support/QtGeometryPrinters.h"
#include "tools/CRetractButtonDlg.h"
#include "tools/CSliderParamDlg.h"
#include "ui/Messages.h"
#include "views/CKeyPanelDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using tavik::MainLayout;

namespace {

// A real widget, because the layout moves, sizes and hides it. The drawing side is stubbed out,
// and resets is the one call it counts.
class BlankWorkView : public QWidget, public tavik::IWorkView {
public:
    explicit BlankWorkView(QWidget* parent)
        : QWidget(parent)
    {
    }
    QWidget* Widget() override { return this; }
    void SetDrawMode(int) override { }
    int DrawMode() const override { return 1; }
    void SetPenColour(const QColor&) override { }
    QColor PenColour() const override { return Qt::red; }
    void SetLineWidth(int) override { }
    int LineWidth() const override { return 6; }
    void SetCornerTest(int) override { }
    int CornerTest() const override { return 0; }
    void SetSmoothing(int) override { }
    int Smoothing() const override { return 0; }
    void ShowPenId(int) override { }
    void OnPenEvent(tavik::TabletEvent) override { }
    void ShowDeviceInfo(const tavik::TabletInfo&) override { }
    tavik::TabletInfo DisplayedDevice() const override { return {}; }
    void ResetDeviceInfo() override { ++resets; }
    void Clear() override { }
    int resets = 0;
};

// The main window's part in the layout: it owns the panels and hands the
// display-mode commands to the layout, as the application's main window does.
class LayoutWindow : public QWidget {
public:
    LayoutWindow()
    {
        // The window is still hidden, so Qt holds back the resize event until it is shown.
        // Otherwise resizeEvent would reach the layout before the panels exist.
        resize(800, 600);
        auto* menu = new tavik::CMainMenuDlg(this);
        panels.menuBar = menu;
        view = new BlankWorkView(this);
        panels.workView = view;
        panels.keyPanel = new tavik::CKeyPanelDlg(this);
        panels.slider = new tavik::CSliderParamDlg(this);
        // Both edge buttons are children of the work view, so their geometry is relative to it and
        // not to the window.
        top = new tavik::CRetractButtonDlg(view);
        top->SetShape(tavik::CRetractButtonDlg::Horizontal);
        top->SetEdgeCode(tavik::EDGE_CODE_TOP);
        top->Create();
        left = new tavik::CRetractButtonDlg(view);
        left->SetShape(tavik::CRetractButtonDlg::Vertical);
        left->SetEdgeCode(tavik::EDGE_CODE_LEFT);
        left->Create();
        panels.topEdge = top;
        panels.leftEdge = left;
        toolBar = new tavik::CLockDlg(this);
        panels.toolBar = toolBar;
        // Comes last, when the panel slots it works on have been filled.
        layout.InitialLayout();
    }

    QWidget* Menu() { return panels.menuBar; }
    QWidget* Keys() { return panels.keyPanel->Widget(); }
    // Delivers what has been posted to this window without running the rest of the event loop.
    void Deliver() { QCoreApplication::sendPostedEvents(this); }

    tavik::MainPanels panels;
    // Built while panels is still empty; the constructor body fills the slots afterwards. It must
    // stay declared below panels.
    MainLayout layout { *this, panels };
    BlankWorkView* view = nullptr;
    tavik::CRetractButtonDlg* top = nullptr;
    tavik::CRetractButtonDlg* left = nullptr;
    tavik::CLockDlg* toolBar = nullptr;
    std::vector<std::pair<int, std::intptr_t>> commands; // (code, lParam) of UM_MAIN_COMMAND received

protected:
    bool event(QEvent* e) override
    {
        const int type = static_cast<int>(e->type());
        // This check is what makes the cast below valid: these types are posted as WindowMessage,
        // while other events go to QWidget.
        if (type != tavik::UM_MAIN_COMMAND && type != tavik::UM_EDGE_BUTTON && type != tavik::UM_EDGE_LOCK)
            return QWidget::event(e);
        const auto* m = static_cast<tavik::WindowMessage*>(e);
        if (type == tavik::UM_EDGE_BUTTON) {
            layout.OnEdgeButton(m->WParam());
        } else if (type == tavik::UM_EDGE_LOCK) {
            layout.OnEdgeLock(m->WParam());
        } else {
            // Recorded before dispatch, so a command the switch ignores is listed as well. Edge
            // messages are not recorded.
            commands.emplace_back(static_cast<int>(m->WParam()), m->LParam());
            switch (m->WParam()) {
            case tavik::CMD_FULL_SCREEN:
                layout.OnFullScreen(m->LParam());
                break;
            case tavik::CMD_TOGGLE_MENU_BAR:
                layout.OnToggleMenuBar();
                break;
            case tavik::CMD_TOGGLE_KEY_PANEL:
                layout.OnToggleKeyPanel();
                break;
            case tavik::CMD_TOGGLE_TOOL_BAR:
                layout.OnToggleToolBar();
                break;
            default:
                break;
            }
        }
        return true;
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        layout.OnResize(size());
    }
};

} // namespace

TEST(MainLayout, InitialLayoutIsOnePixelOffTheDockedOne)
{
    LayoutWindow w;
    EXPECT_EQ(w.Menu()->geometry(), QRect(0, 0, 800, 68));
    // The docked view is at 129, 69 with 671 x 531. Here it starts one pixel further left and one
    // lower, and reaches 70 + 532 = 602, past the 600 of the window.
    EXPECT_EQ(w.view->geometry(), QRect(128, 70, 672, 532));
    EXPECT_EQ(w.Keys()->geometry(), QRect(0, 70, 128, 532));
    EXPECT_EQ(w.view->resets, 1);
    // isHidden() and not isVisible(): the window itself has not been shown, so no child counts as
    // visible yet.
    EXPECT_FALSE(w.Menu()->isHidden());
    EXPECT_FALSE(w.view->isHidden());
    EXPECT_FALSE(w.Keys()->isHidden());
    EXPECT_TRUE(w.panels.slider->isHidden());
    EXPECT_TRUE(w.top->isHidden());
    EXPECT_TRUE(w.left->isHidden());
    EXPECT_FALSE(w.toolBar->isHidden());
    EXPECT_EQ(w.toolBar->pos(), QPoint(200, 200));
    // Edge buttons against the 672 x 532 work view.
    EXPECT_EQ(w.left->geometry(), QRect(0, 532 / 2 - 48, 16, 96));
    EXPECT_EQ(w.top->geometry(), QRect(672 / 2 + 126, 0, 96, 16));
    w.toolBar->hide();
}

TEST(MainLayout, RelayoutDocksByPanelVisibility)
{
    struct Case {
        bool menu, keys;
        QRect view, keyPanel;
    };
    // A shown panel takes its size plus one pixel: the view starts at 128 + 1 and 68 + 1, leaving
    // 800 - 129 = 671 by 600 - 69 = 531. Hiding the menu bar frees the top for both panels, and
    // hiding the key panel frees the left for the view.
    const Case cases[] = {
        { true, true, { 129, 69, 671, 531 }, { 0, 69, 128, 531 } },
        { false, true, { 129, 0, 671, 600 }, { 0, 0, 128, 600 } },
        { true, false, { 0, 69, 800, 531 }, { 0, 69, 128, 531 } },
        { false, false, { 0, 0, 800, 600 }, { 0, 0, 128, 600 } },
    };
    LayoutWindow w;
    w.toolBar->hide();
    for (const Case& c : cases) {
        w.Menu()->setVisible(c.menu);
        w.Keys()->setVisible(c.keys);
        w.layout.Relayout();
        EXPECT_EQ(w.view->geometry(), c.view) << c.menu << c.keys;
        EXPECT_EQ(w.Keys()->geometry(), c.keyPanel) << c.menu << c.keys; // hidden panels are placed too
        EXPECT_EQ(w.Menu()->geometry(), QRect(0, 0, 800, 68));
        // The button follows the view's height with integer division: 531 / 2 - 48 = 217, and 600
        // / 2 - 48 = 252.
        EXPECT_EQ(w.left->geometry(), QRect(0, c.view.height() / 2 - 48, 16, 96));
    }
}

TEST(MainLayout, ResizeRelayoutsExceptToAnEmptyClientArea)
{
    LayoutWindow w;
    w.toolBar->hide();
    w.layout.OnResize(QSize(0, 0));
    w.layout.OnResize(QSize(800, 0));
    // Still the initial geometry, one pixel off the docked one, which proves that neither call
    // laid anything out.
    EXPECT_EQ(w.view->geometry(), QRect(128, 70, 672, 532));
    w.resize(640, 480);
    // Called by hand because a hidden window gets no resize event yet. The view becomes 640 - 129
    // = 511 by 480 - 69 = 411.
    w.layout.OnResize(w.size());
    EXPECT_EQ(w.view->geometry(), QRect(129, 69, 511, 411));
    EXPECT_EQ(w.Keys()->geometry(), QRect(0, 69, 128, 411));
}

TEST(MainLayout, PanelAndToolBarToggles)
{
    LayoutWindow w;
    tavik::PostMainCommand(&w, tavik::CMD_TOGGLE_KEY_PANEL);
    w.Deliver();
    EXPECT_TRUE(w.Keys()->isHidden());
    EXPECT_EQ(w.view->geometry(), QRect(0, 69, 800, 531));
    tavik::PostMainCommand(&w, tavik::CMD_TOGGLE_MENU_BAR);
    w.Deliver();
    EXPECT_TRUE(w.Menu()->isHidden());
    EXPECT_EQ(w.view->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(w.Menu()->geometry(), QRect(0, 0, 800, 68)); // back at its docked place, still hidden
    // Both toggles are queued before one delivery; the end result is the docked layout with both
    // panels back.
    tavik::PostMainCommand(&w, tavik::CMD_TOGGLE_KEY_PANEL);
    tavik::PostMainCommand(&w, tavik::CMD_TOGGLE_MENU_BAR);
    w.Deliver();
    EXPECT_EQ(w.view->geometry(), QRect(129, 69, 671, 531));

    tavik::PostMainCommand(&w, tavik::CMD_TOGGLE_TOOL_BAR);
    w.Deliver();
    EXPECT_TRUE(w.toolBar->isHidden());
    tavik::PostMainCommand(&w, tavik::CMD_TOGGLE_TOOL_BAR);
    w.Deliver();
    EXPECT_FALSE(w.toolBar->isHidden());
    w.toolBar->hide();
}

TEST(MainLayout, FullScreenRoundTrips)
{
    LayoutWindow w;
    w.toolBar->hide();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect windowed = w.geometry();

    // Esc while windowed: nothing at all.
    w.layout.OnFullScreen(tavik::KEY_ARG_ESCAPE);
    w.Deliver();
    EXPECT_FALSE(w.layout.IsFullScreen());
    EXPECT_TRUE(w.commands.empty());

    struct Trip {
        bool hideKeysBefore;
        std::vector<std::pair<int, std::intptr_t>> enterPosts;
    };
    // Entering posts a toggle just for a panel that is showing, since toggling a hidden key panel
    // would bring it up.
    const Trip trips[] = {
        { false, { { tavik::CMD_TOGGLE_MENU_BAR, 0 }, { tavik::CMD_TOGGLE_KEY_PANEL, 0 } } },
        { true, { { tavik::CMD_TOGGLE_MENU_BAR, 0 } } },
    };
    for (const Trip& trip : trips) {
        if (trip.hideKeysBefore) {
            // The previous trip left the key panel showing, so one toggle hides it. The direct
            // call also keeps it out of the recorded commands.
            w.layout.OnToggleKeyPanel();
            ASSERT_TRUE(w.Keys()->isHidden());
        }
        w.commands.clear();
        w.layout.OnFullScreen(0);
        w.Deliver();
        EXPECT_TRUE(w.layout.IsFullScreen());
        EXPECT_EQ(w.commands, trip.enterPosts);
        EXPECT_TRUE(w.Menu()->isHidden());
        EXPECT_TRUE(w.Keys()->isHidden());
        // Gives the event loop time to apply the new window geometry before it is compared.
        QTest::qWait(20);
        EXPECT_EQ(w.geometry(), w.screen()->geometry());
        EXPECT_EQ(w.view->geometry(), QRect(QPoint(0, 0), w.size()));

        w.commands.clear();
        w.layout.OnFullScreen(tavik::KEY_ARG_ESCAPE); // any argument leaves
        w.Deliver();
        EXPECT_FALSE(w.layout.IsFullScreen());
        // Both toggles are posted on leaving in either trip. Both panels are hidden in full
        // screen, so each toggle shows one again.
        EXPECT_EQ(w.commands,
            (std::vector<std::pair<int, std::intptr_t>> {
                { tavik::CMD_TOGGLE_MENU_BAR, 0 }, { tavik::CMD_TOGGLE_KEY_PANEL, 0 } }));
        EXPECT_FALSE(w.Menu()->isHidden());
        EXPECT_FALSE(w.Keys()->isHidden()); // also when hidden before entering
        QTest::qWait(20);
        EXPECT_EQ(w.geometry(), windowed);
        // Worked out from the geometry saved before the first trip, so the second trip also shows
        // that no offset builds up.
        EXPECT_EQ(w.view->geometry(), QRect(129, 69, windowed.width() - 129, windowed.height() - 69));
    }
}

TEST(MainLayout, EdgeButtonsAreSteeredAndLockedThroughTheMainWindow)
{
    LayoutWindow w;
    w.toolBar->hide();
    w.view->resize(300, 200);
    // Resizing the view alone does not go through the window's resizeEvent, so the buttons are
    // placed explicitly. For 300 x 200 the top one lands at 300 / 2 + 126 = 276 and the left one
    // at 200 / 2 - 48 = 52; the top position is not limited to the view's width.
    w.layout.PlaceEdgeButtons();
    EXPECT_EQ(w.top->geometry(), QRect(276, 0, 96, 16));
    EXPECT_EQ(w.left->geometry(), QRect(0, 52, 16, 96));

    struct LockCase {
        std::intptr_t wParam;
        int flag;
    };
    // Positive values lock and become 1, as 5 does; 0 and -1 both unlock.
    for (const LockCase& c : { LockCase { 1, 1 }, LockCase { 5, 1 }, LockCase { 0, 0 }, LockCase { -1, 0 } }) {
        tavik::PostWindowMessage(&w, tavik::UM_EDGE_LOCK, c.wParam);
        w.Deliver();
        EXPECT_EQ(w.top->LockFlag(), c.flag) << c.wParam;
        EXPECT_EQ(w.left->LockFlag(), c.flag) << c.wParam;
    }

    // Code 1 leads to the menu bar toggle and code 2 to the key panel toggle, while 3 and 0 post
    // nothing. The toggles really run, so panel visibility carries over between rounds, and just
    // the commands are compared.
    for (std::intptr_t code : { 1, 2, 3, 0 }) {
        w.commands.clear();
        tavik::PostWindowMessage(&w, tavik::UM_EDGE_BUTTON, code);
        w.Deliver(); // the edge button message, then the toggle it posts
        w.Deliver();
        std::vector<std::pair<int, std::intptr_t>> expected;
        if (code == 1)
            expected = { { tavik::CMD_TOGGLE_MENU_BAR, 0 } };
        if (code == 2)
            expected = { { tavik::CMD_TOGGLE_KEY_PANEL, 0 } };
        EXPECT_EQ(w.commands, expected) << code;
    }
}
