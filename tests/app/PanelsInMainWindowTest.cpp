// The real panels inside the real main window: placement, and the menu bar's
// keys, the tool bar's buttons and the edge buttons driving the layout.
#include "tests/app/MainWindowFixture.h"

#include "app/CLockDlg.h"
#include "app/CMainMenuDlg.h"
#include "tests/support/QtGeometryPrinters.h"
#include "tools/CRetractButtonDlg.h"
#include "ui/Messages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace tavik {
namespace {

using test::DeliverPosted;
using PanelsInMainWindow = test::MainWindowFixture;

// Drives the real panels of a real main window with synthetic events and checks the layout that
// results. The panels post their commands, so Key and Click deliver posted events before they
// return, and a direct click() on a tool bar button needs DeliverPosted() before the layout is
// read. The steps of the longer test build on each other, each starting from the layout the last
// one left.
void Key(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    DeliverPosted();
}

void Click(QWidget* w, QPoint p)
{
    // The move has to come first, because the menu bar picks its item from the last recorded mouse
    // position and not from the release.
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent* e : { &move, &press, &release })
        QCoreApplication::sendEvent(w, e);
    DeliverPosted();
}

TEST_F(PanelsInMainWindow, StartWithTheInitialLayout)
{
    CTavikDlg& dlg = Open();
    MainPanels& p = dlg.Panels();
    const int w = dlg.width(), h = dlg.height();
    EXPECT_EQ(p.menuBar->geometry(), QRect(0, 0, w, 68));
    // These starting offsets, 128 and 70, differ from the 129 and 69 expected once a panel has
    // been toggled.
    EXPECT_EQ(p.workView->Widget()->geometry(), QRect(128, 70, w - 128, h - 68));
    EXPECT_EQ(p.keyPanel->Widget()->geometry(), QRect(0, 70, 128, h - 68));
    EXPECT_EQ(p.toolBar->Widget()->pos(), QPoint(200, 200));
    EXPECT_FALSE(p.toolBar->Widget()->isHidden());
    EXPECT_TRUE(p.slider->isHidden());
    // The edge buttons are children of the work view, so their positions are relative to it and
    // not to the main window.
    for (IEdgeButton* edge : { p.topEdge, p.leftEdge }) {
        EXPECT_TRUE(edge->Widget()->isHidden());
        EXPECT_EQ(edge->Widget()->parentWidget(), p.workView->Widget());
    }
    auto* menu = dynamic_cast<CMainMenuDlg*>(p.menuBar);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Items().size(), 6u);
    for (const CMainMenuDlg::MenuItem& item : menu->Items())
        EXPECT_EQ(item.icon.size(), QSize(100, 72)) << item.label;
}

TEST_F(PanelsInMainWindow, MenuKeysToolBarAndEdgeButtonsDriveTheLayout)
{
    CTavikDlg& dlg = Open();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    MainPanels& p = dlg.Panels();
    QWidget* menu = p.menuBar;
    QWidget* keys = p.keyPanel->Widget();
    QWidget* view = p.workView->Widget();
    auto* toolBar = dynamic_cast<CLockDlg*>(p.toolBar);
    ASSERT_NE(toolBar, nullptr);

    Key(menu, Qt::Key_F2);
    EXPECT_TRUE(keys->isHidden());
    EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 69));
    // The State button posts the same toggle as F2, so it brings back the panel that F2 has just
    // hidden.
    toolBar->Button(CLockDlg::IDC_STATE)->click();
    DeliverPosted();
    EXPECT_FALSE(keys->isHidden());
    EXPECT_EQ(view->geometry().topLeft(), QPoint(129, 69));

    Key(menu, Qt::Key_F3);
    EXPECT_TRUE(toolBar->isHidden());
    Key(menu, Qt::Key_F3);
    EXPECT_FALSE(toolBar->isHidden());

    // The top edge button reports to the main window through the work view.
    QWidget* top = p.topEdge->Widget();
    // The edge button starts hidden, so the test shows it by hand.
    top->show();
    Click(top, QPoint(30, 3));
    // The report passes through the work view on its way, so posted events are delivered once more
    // after Click's own delivery.
    DeliverPosted();
    EXPECT_TRUE(menu->isHidden());
    EXPECT_EQ(view->geometry().topLeft(), QPoint(129, 0));
    toolBar->Button(CLockDlg::IDC_LOCK)->click(); // locks both edge buttons
    DeliverPosted();
    EXPECT_EQ(p.topEdge->LockFlag(), 1);
    EXPECT_EQ(p.leftEdge->LockFlag(), 1);
    // With the lock flag set, this click must not bring the menu bar back. The tool bar's Menu
    // button below still can.
    Click(top, QPoint(30, 3));
    EXPECT_TRUE(menu->isHidden());
    toolBar->Button(CLockDlg::IDC_MENU)->click();
    DeliverPosted();
    EXPECT_FALSE(menu->isHidden());

    // Esc on the menu bar only leaves full screen; the "Full" item enters it.
    dlg.setGeometry(40, 40, 700, 500); // wholly on the screen, which keeps windows from its edges
    // The window system may apply the new size later, so the layout is polled until the view fills
    // 571 by 431 beside the panels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->geometry() == QRect(129, 69, 700 - 129, 500 - 69); }));
    const QRect windowed = dlg.geometry();
    Key(menu, Qt::Key_Escape);
    EXPECT_EQ(dlg.geometry(), windowed);
    EXPECT_FALSE(menu->isHidden());
    // (32, 36) is the centre of the first cell, "Full".
    Click(menu, QPoint(32, 36));
    DeliverPosted();
    EXPECT_TRUE(menu->isHidden());
    EXPECT_TRUE(keys->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->geometry() == QRect(QPoint(0, 0), dlg.size()); }))
        << ::testing::PrintToString(view->geometry());
    // The menu bar is hidden now, but the event is sent to it directly and needs neither focus nor
    // visibility.
    Key(menu, Qt::Key_Escape);
    DeliverPosted();
    EXPECT_FALSE(menu->isHidden());
    EXPECT_FALSE(keys->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == windowed; }))
        << ::testing::PrintToString(dlg.geometry()) << " " << ::testing::PrintToString(windowed);
}

} // namespace
} // namespace tavik
