// Floating tool bar: buttons and their posts, lock and corner buttons, keys, activation.
#include "app/CLockDlg.h"
#include "tests/support/PostedMessageRecorder.h"
#include "ui/LanguageFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using tavik::CLockDlg;
using tavik::test::PostedMessage;
using tavik::test::PostedMessageRecorder;

namespace {

// Tests the floating tool bar on its own, with a recorder receiving what it posts. Buttons are
// clicked from code and keys are sent to a button instead of the bar, so the tests also cover how
// the bar steps in before its children. Each Take() is expected to return only the posts since the
// last one, which lets a test check the order of several clicks in one go. Activation is tested
// twice, first by direct calls and then through Qt's events.
constexpr int M = tavik::UM_MAIN_COMMAND;

struct ToolBarFixture : ::testing::Test {
    ToolBarFixture() { bar.SetCommandTarget(&recorder); }
    // Declared before the bar, so it is still alive when the bar is destroyed.
    PostedMessageRecorder recorder;
    CLockDlg bar;
};

} // namespace

TEST_F(ToolBarFixture, VisibleButtonsPostTheirCommands)
{
    struct Case {
        int id;
        const char* text;
        PostedMessage posted;
    };
    const Case cases[] = {
        { CLockDlg::IDC_CLEAR, "Clear", { M, tavik::CMD_CLEAR, 0 } },
        { CLockDlg::IDC_MENU, "Menu", { M, tavik::CMD_TOGGLE_MENU_BAR, 0 } },
        { CLockDlg::IDC_STATE, "State", { M, tavik::CMD_TOGGLE_KEY_PANEL, 0 } },
        { CLockDlg::IDC_DATA, "Data", { M, tavik::CMD_SHOW_DATA, 0 } },
    };
    EXPECT_EQ(bar.windowTitle(), "Tool Bar");
    for (const Case& c : cases) {
        QPushButton* button = bar.Button(c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.text);
        // isVisibleTo asks whether the button would show if the bar did. The bar is never shown in
        // this test, so isVisible() would be false for every button.
        EXPECT_TRUE(button->isVisibleTo(&bar));
        button->click();
        EXPECT_EQ(recorder.Take(), std::vector<PostedMessage> { c.posted }) << c.id;
    }
    EXPECT_FALSE(bar.Button(CLockDlg::IDC_LOCK)->isVisibleTo(&bar));
    EXPECT_FALSE(bar.Button(CLockDlg::IDC_CORNER)->isVisibleTo(&bar));
}

TEST_F(ToolBarFixture, HiddenLockAndCornerButtonsWorkWhenClicked)
{
    QPushButton* lock = bar.Button(CLockDlg::IDC_LOCK);
    EXPECT_EQ(lock->text(), "锁定");
    // The text names what the next click does: it reads "锁定" (lock) while unlocked and "解锁"
    // (unlock) once locked.
    lock->click();
    EXPECT_EQ(lock->text(), "解锁");
    EXPECT_EQ(bar.Locked(), 1);
    lock->click();
    EXPECT_EQ(lock->text(), "锁定");
    EXPECT_EQ(bar.Locked(), 0);
    // Read once after both clicks, so this also checks their order: 1 for locking, then 0 for
    // unlocking.
    EXPECT_EQ(
        recorder.Take(), (std::vector<PostedMessage> { { tavik::UM_EDGE_LOCK, 1, 0 }, { tavik::UM_EDGE_LOCK, 0, 0 } }));

    QPushButton* corner = bar.Button(CLockDlg::IDC_CORNER);
    EXPECT_EQ(corner->text(), "边角");
    corner->click();
    corner->click();
    // The corner button alternates as well, posting 1 on the first click and 0 on the second.
    EXPECT_EQ(recorder.Take(),
        (std::vector<PostedMessage> { { M, tavik::CMD_CORNER_TEST, 1 }, { M, tavik::CMD_CORNER_TEST, 0 } }));
}

TEST_F(ToolBarFixture, KeysAreFilteredBeforeTheButtonsSeeThem)
{
    bar.show();
    QPushButton* focused = bar.Button(CLockDlg::IDC_CLEAR);
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent to the button itself, so the bar has to catch the key before the button handles it.
        QApplication::sendEvent(focused, &event);
    };
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    // Escape has not closed the bar either.
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(recorder.Take().empty()); // Enter did not click "Clear"

    press(Qt::Key_F1);
    press(Qt::Key_F2);
    // The third value is 0 here, where the menu bar posts a key number for the same two keys.
    EXPECT_EQ(recorder.Take(),
        (std::vector<PostedMessage> { { M, tavik::CMD_TOGGLE_MENU_BAR, 0 }, { M, tavik::CMD_TOGGLE_KEY_PANEL, 0 } }));
    // F3 hides the bar itself, so it is shown again before the close box is tried.
    press(Qt::Key_F3);
    EXPECT_FALSE(bar.isVisible());

    bar.show();
    bar.close(); // the close box hides the window, which lives on
    EXPECT_TRUE(bar.isHidden());
    EXPECT_NE(bar.Button(CLockDlg::IDC_CLEAR), nullptr);
}

TEST_F(ToolBarFixture, OnlyAMouseClickActivationSetsTheActiveByte)
{
    using A = CLockDlg::Activation;
    struct Step {
        A how;
        bool active;
    };
    // The steps share one bar and their order matters. A plain Active keeps whatever was there:
    // true after the click, false after Inactive.
    const Step steps[] = { { A::Active, false }, { A::ClickActive, true }, { A::Active, true }, { A::Inactive, false },
        { A::Active, false } };
    for (const Step& s : steps) {
        bar.OnActivate(s.how);
        EXPECT_EQ(bar.IsClickActive(), s.active);
    }

    // Through Qt's events: activation with no click (keyboard, program) leaves it alone...
    QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&bar, &activate);
    EXPECT_FALSE(bar.IsClickActive());
    QApplication::sendEvent(&bar, &deactivate);
    // ...while a press on a button that comes with the activation, in either order, sets it.
    QPushButton* button = bar.Button(CLockDlg::IDC_STATE);
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press goes to a child button and not to the bar, which must notice it all the same and
    // remember it until the activation arrives.
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(&bar, &activate);
    EXPECT_TRUE(bar.IsClickActive());
    QApplication::sendEvent(&bar, &deactivate);
    EXPECT_FALSE(bar.IsClickActive());
}

TEST(ToolBar, LanguageFileRelabelsTitleAndThreeButtons)
{
    tavik::LanguageFile language;
    // Covers three cases: <menu> is missing, <state> is there but empty, and <data> has a text.
    ASSERT_TRUE(language.LoadLanguageText(
        "<x><ToolBar><title>工具栏</title><clear>清除</clear><state></state><data>D</data></ToolBar></x>"));
    CLockDlg bar;
    bar.ApplyLanguage(language);
    EXPECT_EQ(bar.windowTitle(), "工具栏");
    EXPECT_EQ(bar.Button(CLockDlg::IDC_CLEAR)->text(), "清除");
    EXPECT_EQ(bar.Button(CLockDlg::IDC_MENU)->text(), "Menu");
    // An empty element counts as a label and blanks the button, whereas a missing one keeps the
    // built-in text, as "Menu" shows.
    EXPECT_EQ(bar.Button(CLockDlg::IDC_STATE)->text(), "");
    // The Data button keeps its built-in text even though the file offers "D".
    EXPECT_EQ(bar.Button(CLockDlg::IDC_DATA)->text(), "Data");
}
