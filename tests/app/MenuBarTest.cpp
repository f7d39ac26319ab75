// Menu bar: cells, hover and last-clicked frames, mouse and key rules, labels.
#include "app/CMainMenuDlg.h"
#include "tests/support/PostedMessageRecorder.h"
#include "ui/LanguageFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

using tavik::CMainMenuDlg;
using tavik::test::PostedMessage;
using tavik::test::PostedMessageRecorder;

namespace {

// Tests the menu bar on its own, with no main window behind it. Synthetic mouse and key events go
// straight to the bar, and the checks read back the commands it posted to the recorder, the state
// it reports and the pixels it paints. A mouse click takes two steps, because the bar acts on the
// position recorded by the last move and not on that of the release. Each Take() is expected to
// hold only what was posted since the one before it, so its place between the events matters.
constexpr int M = tavik::UM_MAIN_COMMAND;

struct MenuBarFixture : ::testing::Test {
    MenuBarFixture()
    {
        bar.SetCommandTarget(&recorder);
        // Six cells of 64 end at x 383, so a 500 wide bar leaves free space on the right that
        // belongs to no item.
        bar.resize(500, 68);
        // Nothing is ever loaded into noFile, so the labels come out as the built-in ones.
        bar.AddMainItems(noFile);
    }

    void Move(QPoint p)
    {
        QMouseEvent move(QEvent::MouseMove, p, bar.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
    }
    void Release(QPoint p, Qt::MouseButton button)
    {
        // No press is sent first, since the bar acts on the release alone. The held-buttons
        // argument is NoButton because nothing is down any more after the release.
        QMouseEvent up(QEvent::MouseButtonRelease, p, bar.mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &up);
    }
    // Items count from 1. Item 2 gives x = 64 * 1 + 32 = 96, and y 36 is the middle of a cell that
    // starts at y 4 and is 64 high.
    static QPoint Centre(int item) { return { 64 * (item - 1) + 32, 36 }; }

    tavik::LanguageFile noFile;
    PostedMessageRecorder recorder;
    // Declared after the recorder, so it is destroyed first and its command target outlives it.
    CMainMenuDlg bar;
};

// Whether any pixel of item n's inset frame, on its top (y 6) and bottom (y 65) lines, has this colour.
bool AnyPixelOnFrame(const QImage& image, int item, const QColor& colour, std::initializer_list<int> lines = { 6, 65 })
{
    for (int y : lines) {
        // For item 2 this scans x 66 to 125, leaving out two pixels at either side of its cell.
        for (int x = 64 * (item - 1) + 2; x < 64 * item - 2; ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

TEST_F(MenuBarFixture, ItemsTakeFixedCellsWithBuiltInLabels)
{
    const char* labels[] = { "Full", "Line1", "Line2", "Clear", "Exit", "Advance" };
    // The command numbers have gaps, so a command can't be worked out from the item's position.
    const int commands[] = { 1, 2, 3, 7, 9, 10 };
    ASSERT_EQ(bar.Items().size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(bar.Items()[k].label, labels[k]);
        EXPECT_EQ(bar.Items()[k].command, commands[k]);
        EXPECT_EQ(bar.Items()[k].cell, QRect(64 * k, 4, 64, 64));
    }
    bar.resize(200, 68); // a narrow bar clips, the cells stay
    EXPECT_EQ(bar.Items()[5].cell, QRect(320, 4, 64, 64));
}

TEST_F(MenuBarFixture, LeftClicksUseTheRecordedPositionAndKeepTheDottedFrame)
{
    // A click that arrives without any move: the recorded (0, 0) is in no cell.
    Release(Centre(2), Qt::LeftButton);
    EXPECT_TRUE(recorder.Take().empty());
    // -1 stands for no item clicked yet.
    EXPECT_EQ(bar.LastClicked(), -1);

    Move(Centre(2));
    QImage image = bar.grab().toImage();
    EXPECT_TRUE(AnyPixelOnFrame(image, 2, CMainMenuDlg::kHover));
    // x 450 is right of the last cell, so a bar that tested the release's own position would post
    // nothing here.
    Release(QPoint(450, 60), Qt::LeftButton); // the release's own position does not matter
    EXPECT_EQ(recorder.Take(), (std::vector<PostedMessage> { { M, tavik::CMD_SINGLE_LINE, 0 } }));
    EXPECT_EQ(bar.LastClicked(), 2);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    // (0, 0) lies above the cells, which start at y 4, so it doubles as the position that hovers
    // over nothing.
    EXPECT_EQ(bar.MousePosition(), QPoint(0, 0));
    image = bar.grab().toImage();
    EXPECT_TRUE(AnyPixelOnFrame(image, 2, CMainMenuDlg::kLastClicked));
    EXPECT_FALSE(AnyPixelOnFrame(image, 2, CMainMenuDlg::kHover));
    EXPECT_TRUE(AnyPixelOnFrame(image, 2, Qt::white, { 65 })); // dotted, not solid

    Move(Centre(2)); // hovering the clicked item: the dotted frame hides the hover frame
    image = bar.grab().toImage();
    EXPECT_TRUE(AnyPixelOnFrame(image, 2, CMainMenuDlg::kLastClicked));
    EXPECT_FALSE(AnyPixelOnFrame(image, 2, CMainMenuDlg::kHover));

    Move(Centre(5));
    Release(Centre(5), Qt::LeftButton);
    EXPECT_EQ(recorder.Take(), (std::vector<PostedMessage> { { M, tavik::CMD_EXIT, 0 } }));
    image = bar.grab().toImage();
    // Only one item holds the last-clicked frame: clicking item 5 takes it away from item 2.
    EXPECT_FALSE(AnyPixelOnFrame(image, 2, CMainMenuDlg::kLastClicked));
    EXPECT_TRUE(AnyPixelOnFrame(image, 5, CMainMenuDlg::kLastClicked));
    // The border is checked in the first and last pixel columns of the 500 wide bar.
    EXPECT_EQ(image.pixelColor(0, 30), CMainMenuDlg::kBorder);
    EXPECT_EQ(image.pixelColor(499, 30), CMainMenuDlg::kBorder);
}

TEST_F(MenuBarFixture, RightClicksPostOnlyForItemsThreeAndFour)
{
    for (int item = 1; item <= 6; ++item) {
        Move(Centre(item));
        Release(Centre(item), Qt::RightButton);
        const std::vector<PostedMessage> posted = recorder.Take();
        // Right clicks carry the item number as the third value, where left clicks carry 0.
        if (item == 3)
            EXPECT_EQ(posted, (std::vector<PostedMessage> { { M, tavik::CMD_PRESSURE_LINE, 3 } }));
        else if (item == 4)
            EXPECT_EQ(posted, (std::vector<PostedMessage> { { M, tavik::CMD_CLEAR, 4 } }));
        else
            EXPECT_TRUE(posted.empty()) << item;
        // The item counts as last clicked even when its right click posts nothing.
        EXPECT_EQ(bar.LastClicked(), item);
    }
}

TEST_F(MenuBarFixture, FunctionKeysPostTheirCommands)
{
    struct Case {
        int key;
        std::vector<PostedMessage> posted;
    };
    // An empty list means that the key posts nothing. The third value identifies the key, 27 for
    // Escape and 112 to 114 for F1 to F3, and is not Qt's own key constant.
    const std::vector<Case> cases = {
        { Qt::Key_Return, {} },
        { Qt::Key_Escape, { { M, tavik::CMD_FULL_SCREEN, 27 } } },
        { Qt::Key_F1, { { M, tavik::CMD_TOGGLE_MENU_BAR, 112 } } },
        { Qt::Key_F2, { { M, tavik::CMD_TOGGLE_KEY_PANEL, 113 } } },
        { Qt::Key_F3, { { M, tavik::CMD_TOGGLE_TOOL_BAR, 114 } } },
        { Qt::Key_F4, {} },
    };
    for (const Case& c : cases) {
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&bar, &key);
        EXPECT_EQ(recorder.Take(), c.posted) << c.key;
    }
}

TEST(MenuBar, LabelsFromTheLanguageFileArePaintedAsTheSameCharacters)
{
    tavik::LanguageFile language;
    // Only the text for "clear" is given, so the other items must fall back to their built-in
    // labels.
    ASSERT_TRUE(language.LoadLanguageText("<lang><Menu><clear>清除画布</clear></Menu></lang>"));
    CMainMenuDlg bar;
    bar.resize(400, 68);
    bar.AddMainItems(language);
    EXPECT_EQ(bar.Items()[3].label, "清除画布");
    EXPECT_EQ(bar.Items()[2].label, "Line2");

    // The label area of item 4, below its icon, matches the text drawn directly in the bar's label font.
    const QRect labelRect(192, 36, 64, 28);
    // The label rectangle covers y 36 to 63. The comparison starts at y 46, which leaves out the
    // rows the icon may share with it.
    const QRect belowIcon(192, 46, 64, 18);
    QImage expected(bar.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(12);
        painter.setFont(font);
        painter.setPen(CMainMenuDlg::kLabelText);
        painter.drawText(
            labelRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, QStringLiteral("清除画布"));
    }
    const QImage actual = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int differing = 0, inked = 0;
    for (int y = belowIcon.top(); y <= belowIcon.bottom(); ++y) {
        for (int x = belowIcon.left(); x <= belowIcon.right(); ++x) {
            differing += actual.pixel(x, y) != expected.pixel(x, y);
            inked += expected.pixelColor(x, y) != QColor(Qt::white);
        }
    }
    // Guards the next check: if the text drew nothing, two blank areas would match and prove
    // nothing.
    EXPECT_GT(inked, 20);
    EXPECT_EQ(differing, 0);
}
