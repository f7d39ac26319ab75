// Key panel: key lighting, barrel-button colours, the wheel dial and cross-thread setters.
#include "views/CKeyPanelDlg.h"
#include "views/PanelFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using tavik::CKeyPanelDlg;

namespace {

// The label's object name is its control id in decimal, which is how findChild reaches it. The
// sample is taken one pixel in from the label's top-left corner, in a render of the whole panel.
// geometry() is relative to the parent widget, so this only hits the label while it is a direct
// child of the panel.
QColor FillOf(CKeyPanelDlg& panel, int id)
{
    auto* label = panel.findChild<QLabel*>(QString::number(id));
    EXPECT_NE(label, nullptr) << id;
    const QImage image = panel.grab().toImage();
    return image.pixelColor(label->geometry().topLeft() + QPoint(1, 1));
}

QString TextOf(CKeyPanelDlg& panel, int id)
{
    return panel.findChild<QLabel*>(QString::number(id))->text();
}

// The margin of 60 accepts a needle pixel blended with its background but turns down white or
// grey, whose three channels are equal.
bool Reddish(QColor c)
{
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

} // namespace

TEST(KeyPanel, KeyMasksLightTheirLabelsInBitOrder)
{
    CKeyPanelDlg panel;
    struct Step {
        std::uint32_t mask;
        int state;
        std::vector<int> held; // slots 0..23 expected at 1 afterwards
    };
    // All steps run on one panel, so held is the accumulated state after each row and the row
    // order matters. The second row clears bit 8 and must leave 0 and 19 from the first row lit.
    const std::vector<Step> steps = {
        { 0x00000001u | 0x00000100u | 0x00080000u, 1, { 0, 8, 19 } }, // K1, K9 (id 1025), K20
        { 0x00000100u, 0, { 0, 19 } }, // releasing only K9
        { 0x00F00000u, 1, { 0, 19, 20, 21, 22, 23 } }, // bits 20..23 stored, nothing shown
        { 0xFF000000u, 1, { 0, 19, 20, 21, 22, 23 } }, // bits above 23 ignored
        { 0xFFFFFFFFu, 0, {} }, // release of every bit
    };
    for (const Step& step : steps) {
        panel.SetKeyStates(static_cast<int>(step.mask), step.state);
        // Goes past the 24 stored slots on purpose: no row lists 24 to 31, so KeyState must give 0
        // for them even after 0xFF000000 is set.
        for (int slot = 0; slot < 32; ++slot) {
            const bool held = std::find(step.held.begin(), step.held.end(), slot) != step.held.end();
            EXPECT_EQ(panel.KeyState(slot), held ? 1 : 0) << "mask " << std::hex << step.mask << " slot " << slot;
        }
        const QImage image = panel.grab().toImage();
        for (int slot = 0; slot < CKeyPanelDlg::kShownKeys; ++slot) {
            // The id comes from kKeyIds because label ids do not simply count up with the slot.
            auto* label = panel.findChild<QLabel*>(QString::number(CKeyPanelDlg::kKeyIds[slot]));
            ASSERT_EQ(label->text(), QStringLiteral("K%1").arg(slot + 1));
            // KeyState was compared with the held list just above, so using it here ties the
            // colour to a state already checked.
            const QColor expected = panel.KeyState(slot) ? CKeyPanelDlg::kKeyGreen : CKeyPanelDlg::kGrey;
            EXPECT_EQ(image.pixelColor(label->geometry().topLeft() + QPoint(1, 1)), expected)
                << "mask " << std::hex << step.mask << " K" << std::dec << slot + 1;
        }
    }
}

TEST(KeyPanel, PenButtonValuesColourTheBarrelButtons)
{
    const QColor key = CKeyPanelDlg::kKeyGreen, contact = CKeyPanelDlg::kContactGreen, grey = CKeyPanelDlg::kGrey;
    struct Case {
        int buttons;
        QColor b1, b2, b3;
    };
    // 2, 4 and 8 each light one button in the key colour, and adding 1 turns that button to the
    // contact colour, as in 3, 5 and 9. A lone 1 and the two-button value 6 light nothing.
    const std::vector<Case> cases = {
        { 0, grey, grey, grey },
        { 1, grey, grey, grey },
        { 2, key, grey, grey },
        { 3, contact, grey, grey },
        { 4, grey, key, grey },
        { 5, grey, contact, grey },
        { 6, grey, grey, grey },
        { 8, grey, grey, key },
        { 9, grey, grey, contact },
        { 3, contact, grey, grey },
        { 0, grey, grey, grey },
    };
    // One panel takes every row, so each row also checks that the colour before it is gone: going
    // from 3 to 4 must turn B1 grey as B2 lights.
    CKeyPanelDlg panel;
    for (const Case& c : cases) {
        panel.SetPenButtons(c.buttons);
        EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_PEN_VALUE), QString::number(c.buttons));
        EXPECT_EQ(FillOf(panel, CKeyPanelDlg::IDC_B1), c.b1) << c.buttons;
        EXPECT_EQ(FillOf(panel, CKeyPanelDlg::IDC_B2), c.b2) << c.buttons;
        EXPECT_EQ(FillOf(panel, CKeyPanelDlg::IDC_B3), c.b3) << c.buttons;
    }
}

TEST(KeyPanel, DialNeedleFollowsTheWheelTotalAndReset)
{
    CKeyPanelDlg panel;
    const QRect area = panel.DialArea();
    ASSERT_EQ(area.size(), QSize(80, 80));
    const QPoint centre = area.topLeft() + QPoint(40, 40);
    // Points half-way along the needle: twelve o'clock, 30 degrees clockwise, 30 anticlockwise.
    const QPoint up = centre + QPoint(0, -16);
    // For a distance of 16 at 30 degrees the offsets are 16 * sin 30 = 8 and 16 * cos 30 = 13.9,
    // rounded to 14.
    const QPoint plus30 = centre + QPoint(8, -14);
    const QPoint minus30 = centre + QPoint(-8, -14);

    QImage image = panel.grab().toImage();
    EXPECT_TRUE(Reddish(image.pixelColor(up)));
    EXPECT_FALSE(Reddish(image.pixelColor(plus30)));

    // At 30 degrees a step, 13 steps make 390 degrees, a full turn plus 30. The needle must wrap
    // while the text keeps the whole total.
    for (int i = 0; i < 13; ++i)
        panel.AddWheelDelta(+1);
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_WHEEL_TOTAL), "13");
    image = panel.grab().toImage();
    EXPECT_FALSE(Reddish(image.pixelColor(up)));
    EXPECT_TRUE(Reddish(image.pixelColor(plus30)));

    panel.ResetWheel();
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_WHEEL_TOTAL), "0");
    image = panel.grab().toImage();
    EXPECT_TRUE(Reddish(image.pixelColor(up)));
    EXPECT_FALSE(Reddish(image.pixelColor(plus30)));

    // One step back from 0 covers a negative total. The check at plus30 would catch a needle that
    // lost the sign.
    panel.AddWheelDelta(-1);
    image = panel.grab().toImage();
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_WHEEL_TOTAL), "-1");
    EXPECT_TRUE(Reddish(image.pixelColor(minus30)));
    EXPECT_FALSE(Reddish(image.pixelColor(plus30)));
}

namespace {
// Qt delivers a queued call to its receiver as a MetaCall event, so counting these on the panel
// counts the calls queued to it.
struct MetaCallCounter : QObject {
    int calls = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        // Returning false lets the event go on to the panel; true would swallow the very update
        // being tested.
        return false;
    }
};
} // namespace

TEST(KeyPanel, SettersFromAnotherThreadReachTheWidgetsThroughOneQueuedCall)
{
    CKeyPanelDlg panel;
    MetaCallCounter counter;
    // An event filter works only if it lives in the same thread as the object it watches, so both
    // are created on the test thread.
    panel.installEventFilter(&counter);

    std::thread([&] {
        // An unchanged pen-button value, as for most pen reports, queues nothing.
        for (int i = 0; i < 1000; ++i)
            panel.SetPenButtons(0);
    }).join();
    QApplication::processEvents();
    EXPECT_EQ(counter.calls, 0);

    // Six setter calls are made and the thread is joined before the event loop runs, so all of
    // them are waiting when the single call arrives.
    std::thread([&] {
        panel.SetKeyStates(0x2, 1);
        panel.SetVirtualKey(65535);
        panel.AddWheelDelta(1);
        panel.AddWheelDelta(1);
        panel.SetPenButtons(2);
        panel.ShowReportRate(133);
    }).join();
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_VIRTUAL_KEY), "0"); // nothing touched off its thread
    QApplication::processEvents();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_VIRTUAL_KEY), "65535");
    // Both increments must survive the merge: pending wheel steps add up, whereas a value such as
    // the virtual key just needs its latest state.
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_WHEEL_TOTAL), "2");
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_PEN_VALUE), "2");
    EXPECT_EQ(TextOf(panel, CKeyPanelDlg::IDC_RATE), "133 ps/s");
    // The panel itself is not shown here, so isVisible() would be false for any label;
    // isVisibleTo() asks whether this one would appear along with the panel.
    EXPECT_FALSE(panel.findChild<QLabel*>("1024")->isVisibleTo(&panel)); // updated, still hidden
    // Mask 0x2 is bit 1, the second key, and its label has id 1011.
    EXPECT_EQ(FillOf(panel, 1011), CKeyPanelDlg::kKeyGreen);
    EXPECT_EQ(FillOf(panel, CKeyPanelDlg::IDC_B1), CKeyPanelDlg::kKeyGreen);
}

TEST(KeyPanel, PanelFontFallsBackToAnInstalledChineseFace)
{
    const QString family = tavik::ChooseCjkFamily(QStringLiteral("No Such Face 9"));
    // The script check applies only when another face was chosen. A machine with no fonts, or one
    // where the requested name comes back unchanged, has nothing to check.
    if (!QFontDatabase::families().isEmpty() && family != QStringLiteral("No Such Face 9")) {
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            << family.toStdString();
    }
    const QString installed = QFontDatabase::families().value(0);
    // An installed face must be returned as it is, whether or not it supports Chinese.
    EXPECT_EQ(tavik::ChooseCjkFamily(installed), installed);
}
