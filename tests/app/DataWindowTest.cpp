// The data command makes the real-time data window once and it lists the open
// tablet's reports as they arrive.
#include "tests/app/MainWindowFixture.h"
#include "tools/CRealTimeOutputDlg.h"
#include "ui/Messages.h"

namespace tavik::test {
namespace {

using DataWindowTest = MainWindowFixture;

TEST_F(DataWindowTest, ShowDataMakesTheWindowOnceAndListsReports)
{
    auto device = platform->AddInterface(kTabletHardwareId, kTabletPath);
    CTavikDlg& main = Open();
    EXPECT_EQ(main.findChildren<CRealTimeOutputDlg*>().size(), 0u); // not before the first use

    PostMainCommand(&main, CMD_SHOW_DATA);
    PostMainCommand(&main, CMD_SHOW_DATA);
    DeliverPosted();
    const auto windows = main.findChildren<CRealTimeOutputDlg*>();
    ASSERT_EQ(windows.size(), 1u);
    CRealTimeOutputDlg* data = windows.front();
    EXPECT_TRUE(data->isVisible());

    device->FeedReport({ 0x02, 0xA0, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00, 0, 0, 0, 0 });
    device->FeedReport({ 0x02, 0xA1, 0x11, 0x00, 0x21, 0x00, 0x40, 0x00, 0, 0, 0, 0 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return data->Model().Count() == 2; }));
    EXPECT_EQ(data->Model().Row(1).number, "2   ");
    EXPECT_EQ(data->Model().Row(1).data, " 02 A1 11 00 21 00 40 00 00 00 00 00");

    // Shown again after closing, with the same rows.
    data->close();
    PostMainCommand(&main, CMD_SHOW_DATA);
    DeliverPosted();
    EXPECT_TRUE(data->isVisible());
    EXPECT_EQ(data->Model().Count(), 2);
}

} // namespace
} // namespace tavik::test
