// Edge buttons: the tab outline cuts clicks, colours, and the press/release rule.
#include "tests/support/PostedMessageRecorder.h"
#include "tools/CRetractButtonDlg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using tavik::CRetractButtonDlg;
using tavik::test::PostedMessage;
using tavik::test::PostedMessageRecorder;

namespace {

// Checks the edge button by three routes. Clicks sent to the native window pass through child hit
// testing, a grabbed image gives pixels to compare with the colour constants, and SendMouse hands
// events straight to the widget, so a press and a release can be sent apart. A completed click is
// seen as a posted UM_EDGE_BUTTON message whose first value is the edge code set beforehand.
void SendMouse(QWidget& w, QEvent::Type type, QPoint p)
{
    // The held-buttons argument describes the state after the event, so it names the left button
    // on a press and nothing on a release.
    QMouseEvent event(type, p, w.mapToGlobal(p), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

TEST(EdgeButton, ClicksOutsideTheTabOutlineMissTheButton)
{
    // All three points lie inside the widget's rectangle, so only the outline can exclude the last
    // two. The vertical case is the horizontal one with x and y swapped.
    struct Case {
        int shape;
        QSize size;
        QPoint inside, cutAway, beyondTab;
    };
    const Case cases[] = {
        { CRetractButtonDlg::Horizontal, { 96, 16 }, { 30, 4 }, { 1, 7 }, { 80, 4 } },
        { CRetractButtonDlg::Vertical, { 16, 96 }, { 4, 30 }, { 7, 1 }, { 4, 80 } },
    };
    for (const Case& c : cases) {
        QWidget view; // stands in for the work view inside the main window
        view.resize(300, 200);
        PostedMessageRecorder recorder;
        auto* button = new CRetractButtonDlg(&view);
        button->SetShape(c.shape);
        button->SetEdgeCode(2);
        button->SetCommandTarget(&recorder);
        button->Create();
        button->setGeometry(QRect(QPoint(0, 0), c.size));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

        // childAt honours a child's mask, so a cut-away point falls through to the view itself,
        // which it reports as null.
        EXPECT_EQ(view.childAt(c.inside), button);
        EXPECT_EQ(view.childAt(c.cutAway), nullptr);
        EXPECT_EQ(view.childAt(c.beyondTab), nullptr);

        // Real clicks through the window: only the one on the tab reports.
        for (QPoint p : { c.cutAway, c.beyondTab })
            QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, p);
        EXPECT_TRUE(recorder.Take().empty()) << c.shape;
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, c.inside);
        EXPECT_EQ(recorder.Take(), (std::vector<PostedMessage> { { tavik::UM_EDGE_BUTTON, 2, 0 } })) << c.shape;
    }
}

TEST(EdgeButton, PaintsBodyAndGripDotsInTheLockColours)
{
    CRetractButtonDlg button;
    button.SetShape(CRetractButtonDlg::Vertical);
    button.Create();
    button.resize(16, 96);
    // grab() renders a widget that was never shown. Pixel and widget coordinates agree only at a
    // device pixel ratio of 1.
    QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 20), CRetractButtonDlg::kUnlockedBody);
    EXPECT_EQ(image.pixelColor(3, 12), CRetractButtonDlg::kGrip);
    EXPECT_EQ(image.pixelColor(3, 51), CRetractButtonDlg::kGrip);
    EXPECT_EQ(image.pixelColor(6, 18), CRetractButtonDlg::kGrip);
    EXPECT_EQ(image.pixelColor(6, 48), CRetractButtonDlg::kUnlockedBody); // the inner row stops at 45
    // One pixel below the dot at y 12 is body again, so the grip is separate dots and not a line.
    EXPECT_EQ(image.pixelColor(3, 13), CRetractButtonDlg::kUnlockedBody);

    button.SetLockFlag(1);
    image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 20), CRetractButtonDlg::kLockedBody);
    // Locking swaps the body colour only; the grip dot keeps its own.
    EXPECT_EQ(image.pixelColor(3, 12), CRetractButtonDlg::kGrip);
}

TEST(EdgeButton, AReleaseWhileLockedKeepsThePressForAfterUnlocking)
{
    tavik::test::RecordingWindow main; // the button sits in the work view, a child of the main window
    QWidget view(&main);
    // No command target is set here, so the report is expected at the main window, the view's
    // parent.
    auto* button = new CRetractButtonDlg(&view);
    button->SetShape(CRetractButtonDlg::Horizontal);
    button->SetEdgeCode(1);
    button->Create();
    button->resize(96, 16);

    button->SetLockFlag(1);
    SendMouse(*button, QEvent::MouseButtonPress, { 20, 3 });
    SendMouse(*button, QEvent::MouseButtonRelease, { 20, 3 });
    EXPECT_TRUE(main.Take().empty());
    // The locked release neither reports nor clears the press, which is why a lone release
    // completes the click once the lock is off.
    EXPECT_EQ(button->Pressed(), 1);

    button->SetLockFlag(0);
    SendMouse(*button, QEvent::MouseButtonRelease, { 20, 3 }); // no new press
    EXPECT_EQ(main.Take(), (std::vector<PostedMessage> { { tavik::UM_EDGE_BUTTON, 1, 0 } }));
    EXPECT_EQ(button->Pressed(), 0);
    // The reported release cleared the press, so another one without a new press posts nothing.
    SendMouse(*button, QEvent::MouseButtonRelease, { 20, 3 });
    EXPECT_TRUE(main.Take().empty());
}
