// Line-width slider: range, posting on every trackbar repaint, hiding on deactivation.
#include "tests/support/PostedMessageRecorder.h"
#include "tools/CSliderParamDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using tavik::CSliderParamDlg;
using tavik::test::PostedMessage;
using tavik::test::RecordingWindow;

namespace {
constexpr int M = tavik::UM_MAIN_COMMAND;
}

TEST(Slider, EveryTrackbarRepaintShowsAndPostsThePosition)
{
    RecordingWindow owner;
    CSliderParamDlg slider(&owner);
    EXPECT_EQ(slider.Trackbar()->minimum(), 1);
    EXPECT_EQ(slider.Trackbar()->maximum(), 12);
    EXPECT_EQ(slider.Trackbar()->value(), 6);
    EXPECT_TRUE(slider.Number()->isReadOnly());

    slider.Trackbar()->setValue(12);
    slider.grab(); // one repaint of the trackbar
    EXPECT_EQ(slider.Number()->text(), "12");
    EXPECT_EQ(owner.Take(), (std::vector<PostedMessage> { { M, tavik::CMD_LINE_WIDTH, 12 } }));

    slider.grab(); // unchanged position, posted again
    EXPECT_EQ(owner.Take(), (std::vector<PostedMessage> { { M, tavik::CMD_LINE_WIDTH, 12 } }));

    slider.Trackbar()->setValue(-4);
    slider.grab();
    EXPECT_EQ(slider.Number()->text(), "1");
    EXPECT_EQ(owner.Take(), (std::vector<PostedMessage> { { M, tavik::CMD_LINE_WIDTH, 1 } }));
}

TEST(Slider, LosingActivationHidesIt)
{
    RecordingWindow owner;
    owner.resize(300, 200);
    owner.show();
    CSliderParamDlg slider(&owner);
    slider.show();
    QApplication::processEvents();
    slider.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&slider));
    EXPECT_FALSE(owner.Take().empty()); // showing repainted the trackbar and re-posted

    owner.activateWindow(); // a click on the main window
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == owner.windowHandle(); }));
    EXPECT_TRUE(slider.isHidden());
    EXPECT_EQ(slider.Trackbar()->value(), 6); // kept for the next showing
}
