/*
 * Drives the main window the way its menus and link threads do, and checks what reaches the
 * panels. Commands are posted with PostMainCommand and take effect once DeliverPosted has run, so
 * each check follows that pair; tablet events go in through Offer. The fixture owns the window,
 * the fake dialogs and the fake platform, and tests swap recording panels into Panels() where they
 * need to count calls. Later tests cover teardown, the language file and the data window.
 */
#include "tests/app/MainWindowFixture.h"

#include "tests/app/FakePanels.h"
#include "ui/Messages.h"

#include <QAction>
#include <QTest>

namespace tavik {
namespace {

using test::DeliverPosted;
using test::MainWindowFixture;

// Everything a command may change, in one comparable value. The tests fill it by position, so the
// field order matters.
struct WorkViewState {
    int mode, width, corner, smoothing;
    QColor colour;
    int wheel;
    friend bool operator==(const WorkViewState&, const WorkViewState&) = default;
};

// Reads through the panel pointers, so both the work view and the key panel must exist; the wheel
// total comes from the key panel.
WorkViewState StateOf(CTavikDlg& dlg)
{
    IWorkView& w = *dlg.Panels().workView;
    return { w.DrawMode(), w.LineWidth(), w.CornerTest(), w.Smoothing(), w.PenColour(),
        dlg.Panels().keyPanel->WheelTotal() };
}

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, StartsWithoutTabletQuietly)
{
    CTavikDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Tavik 2.2");
    // With base units of 6 x 13 pixels, 562 * 6 / 4 = 843 and 368 * 13 / 8 = 598.
    EXPECT_EQ(dlg.size(), QSize(843, 598)); // 562 x 368 dialog units
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_FALSE(dlg.IsClosing());
    ASSERT_NE(dlg.Panels().workView, nullptr);
    ASSERT_NE(dlg.Panels().keyPanel, nullptr);
    EXPECT_EQ(StateOf(dlg), (WorkViewState { 1, 6, 0, 0, QColor(255, 0, 0), 0 }));
}

TEST_F(MainWindow, CommandTableWritesTheWorkViewSettings)
{
    CTavikDlg& dlg = Open();
    // The rows build on each other in one window: after CMD_LINE_WIDTH sets 12, every later row
    // expects 12. Reordering rows means recomputing the expected states.
    struct Case {
        int code;
        std::intptr_t lParam;
        WorkViewState expected;
    } const cases[] = {
        { CMD_MODE_4, 0, { 4, 6, 0, 0, Qt::red, 0 } },
        { CMD_SINGLE_LINE, 0, { 1, 6, 0, 0, Qt::red, 0 } },
        { CMD_PRESSURE_LINE, 0, { 2, 6, 0, 0, Qt::red, 0 } },
        { CMD_MODE_3, 0, { 3, 6, 0, 0, Qt::red, 0 } },
        { CMD_LINE_WIDTH, 12, { 3, 12, 0, 0, Qt::red, 0 } },
        { CMD_CORNER_TEST, 1, { 3, 12, 1, 0, Qt::red, 0 } },
        { CMD_SMOOTHING, 1, { 3, 12, 1, 1, Qt::red, 0 } },
        { CMD_CORNER_TEST, 0, { 3, 12, 0, 1, Qt::red, 0 } },
    };
    for (const Case& c : cases) {
        PostMainCommand(&dlg, c.code, c.lParam);
        DeliverPosted();
        EXPECT_EQ(StateOf(dlg), c.expected) << "code " << c.code;
    }
}

TEST_F(MainWindow, CodesOutsideTheTableAreIgnored)
{
    CTavikDlg& dlg = Open();
    // A wheel total other than zero makes a stray clear visible, since clearing would reset it.
    dlg.Panels().keyPanel->AddWheelDelta(3);
    dlg.show();
    const WorkViewState before = StateOf(dlg);
    // Zero, negative numbers and gaps between commands must change no setting, close nothing and
    // open no dialog.
    for (int code : { 0, 11, 50, 100, 104, 150, 200, 207, 1000, -1, -7 }) {
        PostMainCommand(&dlg, code, 1);
        DeliverPosted();
        EXPECT_EQ(StateOf(dlg), before) << "code " << code;
        EXPECT_TRUE(dlg.isVisible()) << "code " << code;
        EXPECT_FALSE(dlg.IsClosing()) << "code " << code;
    }
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_EQ(dialogs->colourRuns, 0);
}

TEST_F(MainWindow, ClearResetsTheWheelAndCountsOnTheWorkView)
{
    CTavikDlg& dlg = Open();
    // The recording view counts clears, which the state comparison above cannot show.
    test::RecordingWorkView work;
    dlg.Panels().workView = &work;
    dlg.Panels().keyPanel->AddWheelDelta(-4);
    PostMainCommand(&dlg, CMD_CLEAR, 0);
    DeliverPosted();
    EXPECT_EQ(dlg.Panels().keyPanel->WheelTotal(), 0);
    EXPECT_EQ(work.clears, 1);
    PostMainCommand(&dlg, CMD_CORNER_TEST, 1); // corner switch also erases the canvas
    DeliverPosted();
    EXPECT_EQ(work.clears, 2);
}

TEST_F(MainWindow, PenColourChangesOnlyOnOk)
{
    CTavikDlg& dlg = Open();
    // No answer is set yet, so the fake dialog acts as cancelled, and it must have been offered
    // the current colour.
    PostMainCommand(&dlg, CMD_PEN_COLOUR);
    DeliverPosted();
    EXPECT_EQ(dialogs->colourRuns, 1);
    EXPECT_EQ(dialogs->offeredColour, QColor(255, 0, 0));
    EXPECT_EQ(dlg.Panels().workView->PenColour(), QColor(255, 0, 0)); // cancelled

    dialogs->colourAnswer = QColor(0, 128, 255);
    PostMainCommand(&dlg, CMD_PEN_COLOUR);
    DeliverPosted();
    EXPECT_EQ(dlg.Panels().workView->PenColour(), QColor(0, 128, 255));
}

TEST_F(MainWindow, SliderPlacement)
{
    CTavikDlg& dlg = Open();
    QWidget slider;
    slider.resize(301, 90);
    dlg.Panels().slider = &slider;

    // A parameter of 0 picks the mode and leaves the slider hidden.
    PostMainCommand(&dlg, CMD_PRESSURE_LINE, 0);
    DeliverPosted();
    EXPECT_FALSE(slider.isVisible());

    PostMainCommand(&dlg, CMD_PRESSURE_LINE, 3); // right click on the third menu item
    DeliverPosted();
    EXPECT_TRUE(slider.isVisible());
    // Integer division gives 301 / 3 = 100, so the slider lands at (400, 448) and keeps its size.
    EXPECT_EQ(slider.pos(), QPoint(500 - 301 / 3, 400 + 48));
    EXPECT_EQ(slider.size(), QSize(301, 90));

    slider.hide();
    // Moved away first, so that a command which placed the slider again would be noticed.
    slider.move(10, 20);
    PostMainCommand(&dlg, CMD_MODE_3, 1); // shown where it is
    DeliverPosted();
    EXPECT_TRUE(slider.isVisible());
    EXPECT_EQ(slider.pos(), QPoint(10, 20));
    // The slider is a local that dies before the fixture's window, so the window must let go of it
    // here.
    dlg.Panels().slider = nullptr;
}

TEST_F(MainWindow, SelectDevice)
{
    CTavikDlg& dlg = Open();
    PostMainCommand(&dlg, CMD_SELECT_DEVICE);
    DeliverPosted();
    // With no device shown, the command reports that none was detected and leaves the current
    // device empty.
    EXPECT_EQ(dialogs->messages, QStringList { QString::fromUtf8("未检测到设备") });
    EXPECT_EQ(dlg.CurrentDevice().GetProductIdText(), "");

    TabletInfo shown;
    shown.SetVendorIdText("6C1E");
    shown.SetProductIdText("0120");
    // The command adopts the device the work view shows, so this has to be set before posting it.
    dlg.Panels().workView->ShowDeviceInfo(shown);
    PostMainCommand(&dlg, CMD_SELECT_DEVICE);
    DeliverPosted();
    EXPECT_EQ(dialogs->messages.last(), QString::fromUtf8("已设定为当前设备"));
    EXPECT_EQ(dlg.CurrentDevice().GetProductIdText(), "0120");
}

TEST_F(MainWindow, EscapeEnterAndAboutDoNotClose)
{
    CTavikDlg& dlg = Open();
    dlg.show();
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_F1 })
        QTest::keyClick(&dlg, static_cast<Qt::Key>(key));
    dlg.OnSysCommand(CTavikDlg::kAboutCommand);
    // Win32 keeps the low four bits of a system command for itself, so the id is also tried with
    // some of them set.
    dlg.OnSysCommand(CTavikDlg::kAboutCommand | 0x3);
    QAction* about = nullptr;
    for (QAction* a : dlg.actions()) {
        if (a->text() == QString::fromUtf8("关于 Tavik(&A)..."))
            about = a;
    }
    // The action is found by its text; stopping here avoids triggering a null pointer.
    ASSERT_NE(about, nullptr);
    about->trigger();
    DeliverPosted();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsClosing());
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(MainWindow, ExitClosesAndEventsAfterCloseReachNoPanel)
{
    CTavikDlg& dlg = Open();
    test::RecordingWorkView work;
    test::RecordingKeyPanel keys;
    dlg.Panels().workView = &work;
    dlg.Panels().keyPanel = &keys;
    dlg.show();

    TabletEvent pen;
    pen.kind = TabletEventKind::Pen;
    // This first event proves that the recording view is connected; otherwise the unchanged count
    // after closing would prove nothing.
    EXPECT_EQ(Offer(pen), 0);
    EXPECT_EQ(work.penEvents.size(), 1u);

    PostMainCommand(&dlg, CMD_EXIT);
    DeliverPosted();
    EXPECT_TRUE(dlg.IsClosing());
    EXPECT_FALSE(dlg.isVisible());
    TabletEvent wheel;
    wheel.kind = TabletEventKind::Wheel;
    wheel.penId = 1;
    // The offers still return 0 after the close, but neither recording panel may see them.
    EXPECT_EQ(Offer(pen), 0);
    EXPECT_EQ(Offer(wheel), 0);
    EXPECT_EQ(work.penEvents.size(), 1u);
    EXPECT_EQ(keys.wheel, 0);
}

TEST_F(MainWindow, ListenersHeldPastTheWindowReachNothing)
{
    // The tablet has to be present before Open, so that the window starts with the link open and
    // its listeners registered.
    platform->AddInterface(test::kTabletHardwareId, test::kTabletPath);
    // Shared ownership keeps the link alive after the window is gone, so its state can still be
    // checked.
    const std::shared_ptr<TabletLink> link = Open().Link().shared_from_this();
    ASSERT_TRUE(link->IsTabletOpen());
    // What a link thread that overran its stop bound still holds.
    const auto data = link->DataListeners().Calls();
    const auto connection = link->ConnectionListeners().Calls();
    ASSERT_EQ(data->size(), 1u);
    ASSERT_EQ(connection->size(), 1u);

    // Destroying the window must empty both listener lists and close the tablet, while the lists
    // taken above still hold callable entries.
    dlg.reset();
    EXPECT_TRUE(link->DataListeners().Empty());
    EXPECT_TRUE(link->ConnectionListeners().Empty());
    TabletEvent pen;
    pen.kind = TabletEventKind::Pen;
    EXPECT_EQ(data->front()(pen), 0);
    EXPECT_EQ(connection->front()(ConnectionRecord { 0, 0, 1 }), 0); // an arrival restarts nothing
    EXPECT_FALSE(link->IsTabletOpen());
    // Still the one open from the start: the late arrival did not open the tablet again.
    EXPECT_EQ(platform->OpenCalls(), 1);
}

TEST_F(MainWindow, KeyEventShowsAndDocksAHiddenKeyPanel)
{
    CTavikDlg& dlg = Open();
    dlg.show();
    QWidget* keys = dlg.Panels().keyPanel->Widget();
    // The panel starts out visible, so one toggle hides it and sets up the case under test.
    PostMainCommand(&dlg, CMD_TOGGLE_KEY_PANEL);
    DeliverPosted();
    ASSERT_FALSE(keys->isVisible());

    TabletEvent key;
    key.kind = TabletEventKind::Key;
    key.keyMask = 1;
    key.keyState = 1;
    Offer(key);
    DeliverPosted();
    // The key event alone brings the panel back, placed at the left edge.
    EXPECT_TRUE(keys->isVisible());
    EXPECT_EQ(keys->x(), 0);
}

TEST_F(MainWindow, LanguageFileTitle)
{
    struct Case {
        const char* file; // null: no file
        const char* title;
    } const cases[] = {
        { nullptr, "Tavik 2.2" },
        { "<anything><MainDlg><title>数位板测试 2.2</title></MainDlg></anything>", "数位板测试 2.2" },
        { "\xEF\xBB\xBF<r><MainDlg><title>With BOM</title></MainDlg></r>", "With BOM" },
        { "<r><MainDlg><title></title></MainDlg></r>", "" },
        { "<r><maindlg><title>wrong case</title></maindlg></r>", "Tavik 2.2" },
        { "<r><MainDlg><title>broken</MainDlg></r>", "Tavik 2.2" },
        // Bytes that are not UTF-8 keep the file and show as U+FFFD.
        { "<r><MainDlg><title>\xFF\xFE</title></MainDlg></r>", "\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    // Any root name is accepted, but element names are case-sensitive. An empty title is used as
    // it stands, while malformed XML falls back to the built-in title. Each of the two invalid
    // bytes becomes one U+FFFD.
    for (const Case& c : cases) {
        // Removes the previous row's file, so that the row without one really starts without it.
        QFile::remove(QDir(exeDir.path()).filePath("lang_default.xml"));
        if (c.file != nullptr)
            WriteLanguageFile(c.file);
        Open();
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.title)) << (c.file ? c.file : "no file");
        // Each row needs a new window, since the title is checked on a freshly opened one.
        dlg.reset();
    }
}

} // namespace
} // namespace tavik

namespace tavik {
namespace {

using DataWindow = test::MainWindowFixture;

// The data window is made on first use, and a second command must reuse it: the pointer stays the
// same and the window stays visible.
TEST_F(DataWindow, ShowDataMakesTheDataWindowOnce)
{
    CTavikDlg& dlg = Open();
    EXPECT_EQ(dlg.Panels().dataWindow, nullptr);
    PostMainCommand(&dlg, CMD_SHOW_DATA);
    test::DeliverPosted();
    QWidget* data = dlg.Panels().dataWindow;
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isVisible());
    PostMainCommand(&dlg, CMD_SHOW_DATA);
    test::DeliverPosted();
    EXPECT_EQ(dlg.Panels().dataWindow, data);
    EXPECT_TRUE(data->isVisible());
    // The window holds the link's raw-report hook; closing the main window
    // (the fixture holds no other reference to the link) must release it first.
}

} // namespace
} // namespace tavik
