// Unplugging and replugging the tablet while the main window runs.

#include "tests/app/MainWindowFixture.h"

namespace tavik {
namespace {

using test::kTabletHardwareId;
using test::kTabletPath;

class ConnectionChange : public test::MainWindowFixture {
protected:
    bool Displays(const char* productId)
    {
        return dlg->Panels().workView->DisplayedDevice().GetProductIdText() == productId;
    }
    void Notice(HotPlugChange change) { platform->RaiseNotice({ change, true, kTabletPath }); }
};

TEST_F(ConnectionChange, UnplugClearsTheDisplayAndReplugRestartsTheSession)
{
    platform->AddInterface(kTabletHardwareId, kTabletPath);
    CTavikDlg& dlg = Open();
    ASSERT_TRUE(dlg.Link().IsTabletOpen());
    EXPECT_TRUE(Displays("0120"));

    platform->RemoveInterface(kTabletPath);
    Notice(HotPlugChange::Removal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Link().IsTabletOpen() && Displays(""); }));

    platform->AddInterface(kTabletHardwareId, kTabletPath);
    Notice(HotPlugChange::Arrival);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Link().IsTabletOpen() && Displays("0120"); }));
    EXPECT_EQ(platform->OpenCalls(), 2);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(ConnectionChange, ArrivalWhileOpenRestartsAndStartWithoutTabletWaits)
{
    CTavikDlg& dlg = Open();
    EXPECT_FALSE(dlg.Link().IsTabletOpen());

    platform->AddInterface(kTabletHardwareId, kTabletPath);
    Notice(HotPlugChange::Arrival);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Link().IsTabletOpen() && Displays("0120"); }));

    Notice(HotPlugChange::Arrival); // a second arrival stops and reopens the session
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform->OpenCalls() == 2; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Link().IsTabletOpen(); }));
}

TEST_F(ConnectionChange, PenReportsReachTheViewsUntilTheWindowCloses)
{
    auto device = platform->AddInterface(kTabletHardwareId, kTabletPath);
    CTavikDlg& dlg = Open();
    ASSERT_TRUE(dlg.Link().IsTabletOpen());
    dlg.show();

    // Barrel button held over several pen reports: one clear, which resets the wheel.
    dlg.Panels().keyPanel->AddWheelDelta(5);
    for (int i = 0; i < 4; ++i)
        device->FeedReport({ 0x02, 0xA2, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00, 0, 0, 0, 0 });
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Panels().keyPanel->WheelTotal() == 0; }));

    dlg.close();
    EXPECT_TRUE(dlg.IsClosing());
    EXPECT_FALSE(dlg.Link().IsTabletOpen());
    // A replug after the window began to close does not reopen the tablet.
    Notice(HotPlugChange::Arrival);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QTest::qWaitFor([&] { return dlg.Link().IsTabletOpen(); }, 300));
}

} // namespace
} // namespace tavik
