// The list's cell painter must look like the style's own text items: the same
// pixels for rows that fit, selected or not, and the style's elision (not a
// clipped run of glyphs) when a column is too narrow.
#include "tools/RawReportRowDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

QImage Render(QAbstractItemDelegate* delegate, int dataColumnWidth)
{
    QStandardItemModel model(4, 3);
    const char* rows[4][3] = {
        { "1", "01:02:03.004", "02 A1 00 0B 00 00 00 00 00 00 00 00" },
        { "2", "01:02:03.012", "02 E1 7F 1F FF 3F 00 00 00 00 00 00" },
        { "10", "23:59:59.999", "03 00 FF" },
        { "2001", "00:00:00.000", "" },
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, new QStandardItem(QString::fromLatin1(rows[r][c])));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(delegate);
    view.verticalHeader()->hide();
    view.setWordWrap(false); // as the list has it
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 120);
    view.setColumnWidth(2, dataColumnWidth);
    view.resize(60 + 120 + dataColumnWidth + 20, 140);
    view.selectRow(1);
    view.show();
    QApplication::processEvents();
    return view.viewport()->grab().toImage();
}

int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            different += a.pixel(x, y) != b.pixel(x, y);
        }
    return different;
}

TEST(RawReportRowDelegate, PaintsCellsLikeTheStylesTextItems)
{
    for (const int dataWidth : { 320, 90 }) { // fits; elided
        QStyledItemDelegate styled;
        tavik::RawReportRowDelegate fast;
        const QImage expected = Render(&styled, dataWidth);
        const QImage painted = Render(&fast, dataWidth);
        EXPECT_EQ(DifferentPixels(expected, painted), 0) << "data column " << dataWidth << " px";
    }
}

} // namespace
