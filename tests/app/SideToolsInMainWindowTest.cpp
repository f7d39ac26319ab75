// The descriptor dialog and the keypad tool as the main window runs them.
#include "tests/app/MainWindowFixture.h"

#include "tools/CAdvFunctionDlg.h"
#include "tools/CKeyBoardDlg.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tavik {
namespace {

using test::MainWindowFixture;

using SideTools = MainWindowFixture;

// Runs the descriptor dialog and the keypad tool through a whole main window over the fake HID
// platform. Each test adds its device before Open(), so that the window finds it while
// initialising, and then works the tool as a user or the device would.
TEST_F(SideTools, AdvanceRunsTheDescriptorDialogOnTheOpenTablet)
{
    auto tablet = platform->AddInterface(test::kTabletHardwareId, test::kTabletPath);
    // Two bytes per character, low byte first, which the dialog must show as "Tk".
    tablet->strings[1] = { 'T', 0, 'k', 0 };
    CTavikDlg& dlg = Open();

    QString value;
    bool ran = false;
    // The command below blocks while the modal dialog runs, so this work is queued beforehand and
    // runs inside the dialog's event loop.
    QTimer::singleShot(0, &dlg, [&] {
        auto* advanced = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(advanced, nullptr);
        ran = true;
        advanced->findChild<QPushButton*>(QString::number(CAdvFunctionDlg::IDC_GET_DESCRIPTOR))->click();
        value = advanced->findChild<QLineEdit*>(QString::number(CAdvFunctionDlg::IDC_CHAR_VALUE))->text();
        // Ends the modal loop, without which OnMainCommand would not return.
        advanced->reject();
    });
    dlg.OnMainCommand(CMD_ADVANCE, 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(value, "Tk");
}

TEST_F(SideTools, KeypadWheelTurnsTheKeyPanelAndTheToolEndsWithTheWindow)
{
    auto keypad = platform->AddInterface("HID\\VID_6C1E&PID_0201&REV_0100&MI_01", "fake/hid#vid_6c1e&pid_0201&mi_01#1");
    keypad->caps = { 16, 8, 0 };
    CTavikDlg& dlg = Open();
    ASSERT_TRUE(dlg.Panels().keypadTool && dlg.Panels().keypadTool->isVisible());

    std::vector<std::uint8_t> up(16, 0);
    up[2] = 1;
    up[12] = 1;
    keypad->FeedReport(up);
    keypad->FeedReport(up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Panels().keyPanel->WheelTotal() == 2; }));

    // Keys keep coming while the main window goes.
    for (int i = 0; i < 50; ++i)
        keypad->FeedReport(up);
    dlg.close();
    // The local reference dlg hides the fixture's member, hence this->. It dangles from here on.
    this->dlg.reset();
}

} // namespace
} // namespace tavik
