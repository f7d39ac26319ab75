/*
 * Feeds hand-stamped pen events straight into a link's observers and checks the rates the timing
 * dialog works out from them. A fake HID platform stands in for a tablet. The dialog is already
 * among the stamped observers once it is constructed, so it must be built before the events are
 * sent.
 */
#include "link/platform/fake/FakeHidPlatform.h"
#include "tools/CReportTimingDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(ReportTimingDlg, GathersDequeuedEventsAndResets)
{
    auto link = TabletLink::Create(std::make_shared<FakeHidPlatform>());
    CReportTimingDlg dialog(link);
    TabletEvent pen;
    pen.kind = Pen;
    pen.penState = PenMove;
    // As the dispatcher hands them on: every 5 ms in contact.
    for (int i = 0; i < 21; ++i)
        link->StampedObservers().Notify({ pen, 1'000'000 + i * 5'000 });
    const auto s = dialog.Summary();
    EXPECT_EQ(s.contactReports, 21u);
    // 21 reports 5,000 µs apart span 100,000 µs. The rate counts the 20 intervals, 20 / 0.1 s =
    // 200; dividing the 21 reports by that span would give 210.
    EXPECT_NEAR(s.contactRate, 200.0, 0.1);
    EXPECT_EQ(s.medianUs, 5'000);
    dialog.Refresh();
    EXPECT_TRUE(dialog.findChild<QLabel*>("figures")->text().contains("Contact: 21 reports, 200.0 per second"));

    dialog.findChild<QPushButton*>("reset")->click();
    EXPECT_EQ(dialog.Summary().reports, 0u);
}

TEST(ReportTimingDlg, StopsObservingWhenClosedForGood)
{
    auto link = TabletLink::Create(std::make_shared<FakeHidPlatform>());
    {
        CReportTimingDlg dialog(link);
        EXPECT_FALSE(link->StampedObservers().Empty());
    }
    // The inner scope destroys the dialog while the link lives on, so an observer left behind
    // would show here.
    EXPECT_TRUE(link->StampedObservers().Empty());
}

} // namespace
} // namespace tavik
