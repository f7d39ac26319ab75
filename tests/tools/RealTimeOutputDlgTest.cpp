// The real-time data window: layout, hook, rows, the 2001-row rule, clearing,
// columns and closing.
#include "tests/tools/RealTimeOutputFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <thread>

namespace tavik::test {
namespace {

using Dlg = CRealTimeOutputDlg;

// Follows reports from the hook slot to the rows of the data window's list. Report() takes the
// reader's route: the hook call, the posted notice, then one frame that lists what was collected,
// and it makes rows only while the window is shown. Row() adds a row directly and skips that
// route, which suits the tests of numbering, clearing and the row limit. The fixture's clock and
// chosen path must be set before the step that uses them.
class RealTimeOutputDlgTest : public RealTimeOutputFixture {
protected:
    template <typename W = QWidget> W* Find(int id) const { return dlg->findChild<W*>(QString::number(id)); }
    std::string Cell(int row, int column) const
    {
        return dlg->Model().index(row, column).data().toString().toStdString();
    }
    int Width(int column) const { return dlg->List()->horizontalHeader()->sectionSize(column); }
    int ClientWidth() const { return dlg->List()->viewport()->width(); }
};

TEST_F(RealTimeOutputDlgTest, InitialWindowAndColumns)
{
    dlg->show();
    EXPECT_EQ(dlg->size(), QSize(550, 400));
    EXPECT_EQ(dlg->windowTitle(), "Real-time data");
    EXPECT_EQ(Find(Dlg::IDC_LIST)->geometry(), QRect(5, 5, 535, 340));
    EXPECT_EQ(Find<QPushButton>(Dlg::IDC_CLEAR_LIST)->geometry(), QRect(370, 346, 80, 23));
    EXPECT_EQ(Find<QPushButton>(Dlg::IDC_SAVE_TO_FILE)->text(), "Save to file");
    EXPECT_TRUE(slot.IsSet());

    // Only the list and its two buttons show; the settings panel is set as the program runs.
    for (int id : { Dlg::IDC_COLUMN_NO, Dlg::IDC_COLUMN_TIME, Dlg::IDC_COLUMN_DATA, Dlg::IDC_FILE_OUTPUT,
             Dlg::IDC_LIST_OUTPUT, Dlg::IDC_FORMAT_TEXT, Dlg::IDC_FORMAT_CSV, Dlg::IDC_SAVE_SELECTED })
        EXPECT_FALSE(Find(id)->isVisible()) << id;
    for (int id :
        { Dlg::IDC_COLUMN_NO, Dlg::IDC_COLUMN_TIME, Dlg::IDC_COLUMN_DATA, Dlg::IDC_LIST_OUTPUT, Dlg::IDC_FORMAT_TEXT })
        EXPECT_TRUE(Find<QAbstractButton>(id)->isChecked()) << id;
    EXPECT_FALSE(Find<QAbstractButton>(Dlg::IDC_FILE_OUTPUT)->isChecked());

    const auto* model = dlg->List()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "No");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "OriginData");
    EXPECT_EQ(Width(0), 60);
    EXPECT_EQ(Width(1), 120);
    // The data column takes what the fixed ones leave, less 5 pixels: 60 + 120 + 5 = 185.
    EXPECT_EQ(Width(2), ClientWidth() - 185);
}

TEST_F(RealTimeOutputDlgTest, ColumnBoxesRelayOutWithoutRebuilding)
{
    dlg->findChild<QWidget*>("settingsPanel")->show();
    struct Case {
        bool no, time, data;
        int w0, w1, w2; // w2 < 0: the client width minus -w2
    };
    // Hiding a column gives its width to the data column: without No it is the client width less
    // 120 + 5. Hiding the data column leaves the other two as they were.
    for (const Case& c : { Case { false, true, true, 0, 120, -125 }, Case { true, false, true, 60, 0, -65 },
             Case { true, true, false, 60, 120, 0 }, Case { true, true, true, 60, 120, -185 } }) {
        const bool want[3] = { c.no, c.time, c.data };
        const int ids[3] = { Dlg::IDC_COLUMN_NO, Dlg::IDC_COLUMN_TIME, Dlg::IDC_COLUMN_DATA };
        // click() toggles, so only boxes that differ from the wanted state are clicked.
        for (int i = 0; i < 3; ++i)
            if (Find<QCheckBox>(ids[i])->isChecked() != want[i])
                Find<QCheckBox>(ids[i])->click();
        EXPECT_EQ(Width(0), c.w0);
        EXPECT_EQ(Width(1), c.w1);
        EXPECT_EQ(Width(2), c.w2 < 0 ? ClientWidth() + c.w2 : c.w2);
    }

    // The rebuild form sets every column from the table, shown or not.
    Find<QCheckBox>(Dlg::IDC_COLUMN_NO)->click();
    // The No box has just been cleared, yet the rebuild gives that column 60 again and the data
    // column makes room for it.
    dlg->LayoutColumns(true);
    EXPECT_EQ(Width(0), 60);
    EXPECT_EQ(Width(2), ClientWidth() - 185);
}

TEST_F(RealTimeOutputDlgTest, RowsOnlyWhileVisibleWithoutGaps)
{
    Report({ 0x02, 0xA0, 0x00 }); // not shown yet: nothing copied
    EXPECT_EQ(dlg->Model().Count(), 0);

    dlg->show();
    clock = { 12, 0, 1, 50 };
    Report({ 0x02, 0xA0, 0x00 });
    ASSERT_EQ(dlg->Model().Count(), 1);
    // Numbers are left-aligned and padded to four characters, so 1 has three spaces after it and
    // 2001 has none.
    EXPECT_EQ(Cell(0, 0), "1   ");
    EXPECT_EQ(Cell(0, 1), "12:00:01.50");
    // Each byte becomes a space and two upper-case hex digits, hence the leading space.
    EXPECT_EQ(Cell(0, 2), " 02 A0 00");

    dlg->hide();
    Report({ 0x02, 0xA1, 0x00 });
    Report({ 0x02, 0xA2, 0x00 });
    dlg->show();
    Report({ 0x02, 0xA3, 0x00 });
    // The two reports sent while hidden are dropped, not kept for later, and they use up no row
    // numbers: A3 becomes row 2.
    ASSERT_EQ(dlg->Model().Count(), 2);
    EXPECT_EQ(Cell(1, 0), "2   ");
    EXPECT_EQ(Cell(1, 2), " 02 A3 00");

    // Closing hides the window and keeps its rows for the next showing.
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    dlg->show();
    EXPECT_EQ(dlg->Model().Count(), 2);

    // An empty report makes no row.
    Report({});
    // A null pointer makes no row either, even with a non-zero length.
    dlg->OnRawReport(nullptr, 4);
    EXPECT_EQ(dlg->Model().Count(), 2);
}

TEST_F(RealTimeOutputDlgTest, ReportsFromAnotherThreadArriveInOrder)
{
    dlg->show();
    std::thread reader([this] {
        for (int i = 0; i < 300; ++i) {
            const std::uint8_t report[2] = { 0x02, static_cast<std::uint8_t>(i) };
            // The second byte keeps only the low 8 bits, so report 256 carries 00 again; the check
            // below masks i in the same way.
            slot.Call(report, 2);
        }
    });
    // Joining first means that all 300 reports are waiting before the GUI thread serves the
    // notice.
    reader.join();
    // One notice for the whole batch; the frame lists every report in order.
    QCoreApplication::sendPostedEvents(dlg.get(), UM_RAW_REPORT);
    // OnFrame is not called here, so the window's own frame has to list the batch while the event
    // loop runs.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dlg->Model().Count() == 300; }));
    for (int i = 0; i < 300; ++i) {
        char data[8];
        std::snprintf(data, sizeof data, " 02 %02X", i & 0xFF);
        ASSERT_EQ(Cell(i, 2), data);
    }
}

TEST_F(RealTimeOutputDlgTest, ListEmptiesAfter2001RowsAndFollowsTheNewest)
{
    dlg->show();
    for (int i = 0; i < 2001; ++i)
        Row({ 0x02, 0xC0 });
    ASSERT_EQ(dlg->Model().Count(), 2001);
    EXPECT_EQ(Cell(2000, 0), "2001");
    // The view has to process its pending layout before the scroll bar's range and position can be
    // trusted.
    QCoreApplication::processEvents();
    const QScrollBar* bar = dlg->List()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    Row({ 0x02, 0xA0 });
    // The limit acts before the new row goes in: row 2002 finds a full list, empties it and
    // becomes row 1.
    ASSERT_EQ(dlg->Model().Count(), 1);
    EXPECT_EQ(Cell(0, 0), "1   ");
    EXPECT_EQ(Cell(0, 2), " 02 A0");
}

TEST_F(RealTimeOutputDlgTest, ClearButtonAndDoubleClickRestartNumbering)
{
    dlg->show();
    for (int i = 0; i < 3; ++i)
        Row({ 0x02 });
    Find<QPushButton>(Dlg::IDC_CLEAR_LIST)->click();
    EXPECT_EQ(dlg->Model().Count(), 0);

    Row({ 0x02 });
    Row({ 0x02 });
    // A double click on the list clears it just as the button does.
    QTest::mouseDClick(dlg->List()->viewport(), Qt::LeftButton, {}, QPoint(20, 200));
    EXPECT_EQ(dlg->Model().Count(), 0);
    Row({ 0x02 });
    EXPECT_EQ(Cell(0, 0), "1   ");
}

TEST_F(RealTimeOutputDlgTest, ListOutputOffListsNothing)
{
    dlg->show();
    Row({ 0x02 });
    Find<QCheckBox>(Dlg::IDC_LIST_OUTPUT)->click();
    Row({ 0x02 });
    EXPECT_EQ(dlg->Model().Count(), 1);
    Find<QCheckBox>(Dlg::IDC_LIST_OUTPUT)->click();
    Row({ 0x02 });
    // The row made while list output was off took no number, so the next one is 2 and not 3.
    EXPECT_EQ(Cell(1, 0), "2   ");
}

TEST_F(RealTimeOutputDlgTest, EscAndEnterHideWithoutEndingACapture)
{
    // Ticking file output asks for a file name at once, and an empty path would count as a
    // cancelled prompt.
    chosenPath = PathIn("capture.txt");
    Find<QCheckBox>(Dlg::IDC_FILE_OUTPUT)->click();
    ASSERT_TRUE(dlg->IsCapturing());
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return }) {
        dlg->show();
        dlg->List()->setFocus();
        // The key goes to the focused list and not to the window, since that is where a user's key
        // press would land.
        QTest::keyClick(dlg->List(), key);
        EXPECT_FALSE(dlg->isVisible()) << key;
        EXPECT_TRUE(dlg->IsCapturing()) << key;
    }
    Report({ 0x02 }); // hidden: no row, no line
    EXPECT_EQ(dlg->Model().Count(), 0);
    // The header is already on disk while the capture is still running, and the hidden report
    // added nothing to it.
    EXPECT_EQ(ReadFile(chosenPath).size(), 60u); // the header alone
}

TEST_F(RealTimeOutputDlgTest, OneFrameListsABatchAcrossTheRowLimitAndCountsWhatDidNotFit)
{
    dlg->show();
    for (int i = 0; i < 1999; ++i)
        Row({ 0x02, 0xC0 });
    // A GUI thread that never turned: the batch holds what fits, the rest is counted.
    const int batch = static_cast<int>(RawReportPoster::kMaxBatchReports) + 3;
    for (int i = 0; i < batch; ++i) {
        // Bytes 1 and 2 hold the index, low byte first, so a listed row shows which report it came
        // from.
        const std::uint8_t report[3] = { 0x02, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8) };
        slot.Call(report, 3);
    }
    // This is checked before the frame runs: the overflow is counted as the calls are made, not
    // when the batch is listed.
    EXPECT_EQ(dlg->DroppedText(), QStringLiteral("Dropped reports: 3"));
    dlg->OnFrame();
    // Rows 2000 and 2001 first, then the list empties every 2001 rows: 16382 = 8 * 2001 + 374.
    ASSERT_EQ(dlg->Model().Count(), 374);
    EXPECT_EQ(Cell(0, 0), "1   ");
    // The batch keeps the oldest reports, so the three that did not fit are the newest. The last
    // one listed has index 16383, or 3FFF, and reads 02 FF 3F.
    const int last = static_cast<int>(RawReportPoster::kMaxBatchReports) - 1;
    char data[16];
    std::snprintf(data, sizeof data, " 02 %02X %02X", last & 0xFF, last >> 8);
    EXPECT_EQ(Cell(373, 2), data);
    // Rows 2000 and 2001 take two of the 16384 reports. The other 16382 fill the list eight times
    // and leave 374.
    EXPECT_EQ(Cell(373, 0), "374 ");
}

TEST_F(RealTimeOutputDlgTest, HookOutlivingTheWindowPostsNothing)
{
    dlg->show();
    // The slot belongs to the fixture and outlives the window, as it would when a reader is still
    // running.
    dlg.reset();
    const std::uint8_t report[2] = { 0x02, 0xA0 };
    slot.Call(report, 2); // must neither crash nor post to a dead window
    // Serving the queue here would deliver a message that the late call had posted.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace tavik::test
