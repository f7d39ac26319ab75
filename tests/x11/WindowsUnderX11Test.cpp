// The main window, its tool bar and the pressure ring on a real X server with a
// plain window manager, driven by real pointer and key input (XTest).
#include "app/CLockDlg.h"
#include "app/CMainMenuDlg.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/x11/RealInput.h"
#include "tests/x11/X11Session.h"
#include "ui/Messages.h"
#include "views/CPressureRingDlg.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

// Last: Xlib's macros clash with Qt's and GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tavik::test {
namespace {

constexpr int kWaitMs = 10000;

std::string DisplayName()
{
    return qEnvironmentVariable("DISPLAY").toStdString();
}

// Whether any pixel on the top line (y 6) of menu item n's inset frame has this colour.
bool FrameShows(QWidget* bar, int item, const QColor& colour)
{
    const QImage image = bar->grab().toImage();
    for (int x = 64 * (item - 1) + 2; x < 64 * item - 2; ++x) {
        if (image.pixelColor(x, 6) == colour)
            return true;
    }
    return false;
}

// Whether the X server shows what a window draws: its pixels on the screen, read
// from the root window as a screenshot does, against the window's own rendering.
// A few may differ while a blinking or live part repaints.
bool ScreenShows(QWidget* window)
{
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = window->mapToGlobal(QPoint(0, 0));
    const QImage shown = window->screen()
                             ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size() || drawn.isNull())
        return false;
    qsizetype same = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            same += shown.pixel(x, y) == drawn.pixel(x, y) ? 1 : 0;
    }
    return same * 100 >= qsizetype { drawn.width() } * drawn.height() * 98;
}

// The top-level X window (a window manager frame) that holds a window.
::Window FrameOf(Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    for (;;) {
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
}

// Whether window a lies above window b in the X server's stacking order.
bool StackedAbove(Display* display, ::Window a, ::Window b)
{
    const ::Window frameA = FrameOf(display, a);
    const ::Window frameB = FrameOf(display, b);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    int indexA = -1, indexB = -1; // bottom first
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == frameA)
            indexA = static_cast<int>(i);
        if (children[i] == frameB)
            indexB = static_cast<int>(i);
    }
    if (children != nullptr)
        XFree(children);
    return indexA >= 0 && indexB >= 0 && indexA > indexB;
}

// Counts the mouse presses a window receives.
class PressCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A press soon after another at the same place arrives as a double click.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        return false;
    }
};

class X11MainWindow : public MainWindowFixture {
protected:
    void SetUp() override
    {
        if (!X11Available())
            GTEST_SKIP() << "no X server with a window manager";
        ASSERT_TRUE(input.IsOpen());
    }

    void TearDown() override
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        MainWindowFixture::TearDown();
    }

    CTavikDlg& OpenShown()
    {
        CTavikDlg& window = Open();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));
        // The tool bar is shown again as the window's own once the window manager has the window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.OwnedWindowsSettled(); }, kWaitMs));
        return window;
    }

    RealInput input { DisplayName() };
};

TEST_F(X11MainWindow, RightClickReachesTheMenuBarAndTheAboutItemStaysReachable)
{
    CTavikDlg& window = OpenShown();
    auto* bar = static_cast<CMainMenuDlg*>(window.Panels().menuBar);
    QWidget* slider = window.Panels().slider;

    // The about item opens from the keyboard's menu key.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kWaitMs));
    input.Key(XK_Menu);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().last()->text(), QString::fromUtf8(CTavikDlg::kAboutText));
    input.Key(XK_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs));

    // Line2 (item 3): the right click opens the line-width slider, no popup takes it.
    input.MoveTo(bar->mapToGlobal(QPoint(64 * 2 + 32, 36)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameShows(bar, 3, CMainMenuDlg::kHover); }, kWaitMs));
    input.Press(3);
    input.Release(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider->isVisible(); }, kWaitMs));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(bar->LastClicked(), 3);

    // Clear (item 4) moves the dotted frame.
    input.MoveTo(bar->mapToGlobal(QPoint(64 * 3 + 32, 36)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameShows(bar, 4, CMainMenuDlg::kHover); }, kWaitMs));
    input.Press(3);
    input.Release(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->LastClicked() == 4; }, kWaitMs));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(X11MainWindow, KeypadToolTakesInputWhileTheMainWindowRuns)
{
    auto keypad = platform->AddInterface("HID\\VID_6C1E&PID_0201&REV_0100&MI_01", "fake/hid#vid_6c1e&pid_0201&mi_01#1");
    keypad->caps = { 16, 8, 0 };
    CTavikDlg& window = Open();
    QWidget* tool = window.Panels().keypadTool;
    ASSERT_NE(tool, nullptr);
    PressCounter counter;
    tool->installEventFilter(&counter);

    // Runs inside the main window's modal loop, and ends it.
    bool ran = false;
    QTimer::singleShot(0, &window, [&] {
        ran = true;
        struct EndRun {
            CTavikDlg& window;
            ~EndRun() { window.close(); }
        } endRun { window };
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.OwnedWindowsSettled(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, kWaitMs));
        Display* display = XOpenDisplay(DisplayName().c_str());
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return StackedAbove(display, tool->winId(), window.winId()); }, kWaitMs))
            << "the tool starts above the main window";
        XCloseDisplay(display);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenShows(tool); }, kWaitMs)) << "the screen shows the keypad";

        // A real click reaches the tool and makes it the active window.
        input.Click(tool->mapToGlobal(QPoint(tool->width() / 2, tool->height() / 2)), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.presses == 1; }, kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == tool; }, kWaitMs));

        // Its close box hides it; the main window runs on.
        input.CloseBox(tool->winId());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tool->isVisible(); }, kWaitMs));
        EXPECT_TRUE(window.isVisible());
    });
    window.Run();
    EXPECT_TRUE(ran);
}

TEST_F(X11MainWindow, FullScreenKeepsTheToolBarAbove)
{
    CTavikDlg& window = OpenShown();
    QWidget* toolBar = window.Panels().toolBar->Widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toolBar, kWaitMs));
    auto* bar = static_cast<CMainMenuDlg*>(window.Panels().menuBar);

    // Full (item 1), clicked with the real pointer.
    input.MoveTo(bar->mapToGlobal(QPoint(32, 36)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameShows(bar, 1, CMainMenuDlg::kHover); }, kWaitMs));
    input.Press(1);
    input.Release(1);
    const QRect screen = window.screen()->geometry();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.isFullScreen() && window.geometry() == screen && !bar->isVisible(); }, kWaitMs));

    Display* display = XOpenDisplay(DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    const auto toolBarAbove
        = [&] { return toolBar->isVisible() && StackedAbove(display, toolBar->winId(), window.winId()); };
    EXPECT_TRUE(QTest::qWaitFor(toolBarAbove, kWaitMs));
    // The window manager has settled: the full-screen window is active, the tool bar still above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kWaitMs));
    XSync(display, False);
    EXPECT_TRUE(toolBarAbove());
    XCloseDisplay(display);
}

TEST_F(X11MainWindow, DataWindowOpensFromTheToolBarAndShowsOnScreen)
{
    CTavikDlg& window = OpenShown();
    QWidget* toolBar = window.Panels().toolBar->Widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toolBar, kWaitMs));
    auto* data = toolBar->findChild<QPushButton*>(QString::number(CLockDlg::IDC_DATA));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScreenShows(toolBar); }, kWaitMs)) << "the screen shows the tool bar";

    input.Click(data->mapToGlobal(data->rect().center()), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.Panels().dataWindow != nullptr && window.Panels().dataWindow->isVisible(); }, kWaitMs));
    QWidget* dataWindow = window.Panels().dataWindow;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dataWindow, kWaitMs));
    EXPECT_EQ(dataWindow->windowTitle(), QStringLiteral("Real-time data"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenShows(dataWindow); }, kWaitMs))
        << "the screen shows the data window";
}

// Owns a selection the way a compositing manager announces itself.
class FakeCompositor {
public:
    explicit FakeCompositor(Display* display)
        : display_(display)
        , window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0))
    {
        const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
        XSetSelectionOwner(display, XInternAtom(display, name.c_str(), False), window_, CurrentTime);
        XSync(display, False);
    }
    ~FakeCompositor()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }

private:
    Display* display_;
    ::Window window_;
};

TEST(X11PressureRing, WithoutACompositorTheScreenShowsOnlyTheRing)
{
    if (!X11Available())
        GTEST_SKIP() << "no X server with a window manager";
    constexpr ColorRef kBlue = MakeColorRef(0, 0, 255);
    const QPoint pen(500, 400);
    const QRect square(pen - QPoint(128, 128), QSize(256, 256));

    // A white window beneath the ring: whatever the ring does not cover must show it.
    QWidget below;
    below.setAttribute(Qt::WA_StyledBackground);
    below.setStyleSheet(QStringLiteral("background: white"));
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setGeometry(square.adjusted(-20, -20, 20, 20));
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below, kWaitMs));

    CPressureRingDlg ring;
    EXPECT_TRUE(ring.Shaped());
    ring.UpdateRing(500, 1000, kBlue, 1.0f, pen.x(), pen.y());
    ring.UpdateRing(1000, 1000, kBlue, 1.0f, pen.x(), pen.y()); // radius 127
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring.isVisible(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ring, kWaitMs));

    const QRegion mask = ring.mask();
    EXPECT_TRUE(mask.contains(QPoint(1, 128)));
    EXPECT_TRUE(mask.contains(QPoint(128, 1)));
    EXPECT_FALSE(mask.contains(QPoint(128, 128))) << "an outline, not a disc";
    EXPECT_FALSE(mask.contains(QPoint(10, 10)));
    EXPECT_FALSE(mask.contains(QPoint(0, 128)));

    // What the X server shows: white inside and around the circle, the ring in blue.
    const auto screenPixel
        = [&](QPoint at) { return ring.screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0); };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screenPixel(square.topLeft() + QPoint(1, 128)) == QColor(Qt::blue); }, kWaitMs));
    for (const QPoint inside : { QPoint(10, 10), QPoint(128, 128), QPoint(250, 250) })
        EXPECT_EQ(screenPixel(square.topLeft() + inside), QColor(Qt::white)) << inside.x() << "," << inside.y();

    // With a compositing manager the ring keeps per-pixel alpha and no mask.
    Display* display = XOpenDisplay(DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    {
        FakeCompositor compositor(display);
        ring.UpdateRing(0, 1000, kBlue, 1.0f, pen.x(), pen.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ring.isVisible(); }, kWaitMs));
        ring.UpdateRing(800, 1000, kBlue, 1.0f, pen.x(), pen.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ring.isVisible(); }, kWaitMs));
        EXPECT_FALSE(ring.Shaped());
        EXPECT_TRUE(ring.mask().isEmpty());
    }
    XCloseDisplay(display);
}

} // namespace
} // namespace tavik::test
