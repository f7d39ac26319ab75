// The keypad test tool against the in-memory HID platform.
#include "link/keypad/KeypadReader.h"
#include "link/platform/fake/FakeHidPlatform.h"
#include "link/platform/sim/SimHidPlatform.h"
#include "tools/CKeyBoardDlg.h"
#include "tools/KeypadLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>

using namespace tavik;

namespace {

// Runs the keypad test window against a fake HID platform. Reports fed to the fake device are read
// on another thread, reduced to one key index and shown as a highlight rectangle or a wheel step,
// so most checks wait with qWaitFor, which keeps the GUI event loop turning. Hot-plug notices open
// and close the device and show or hide the window. The report decoder and the reader loop are
// also tested alone, without a window.
constexpr const char* kKeypadId = "HID\\VID_6C1E&PID_0201&REV_0100&MI_01";
constexpr const char* kKeypadPath = "/dev/fake/vid_6c1e&pid_0201&mi_01#1";
constexpr int kInputLength = 16;
constexpr int kOutputLength = 9;

// A keypad report: byte 2 marks a key down, then one byte per key index.
std::vector<std::uint8_t> Keys(std::initializer_list<int> down)
{
    // Keys({ 4 }) sets bytes 0, 2 and 4 and leaves the rest zero. An empty list leaves byte 2 at
    // zero, which decodes as a release. Indexes must stay from 3 to 15: lower ones overwrite the
    // leading bytes and higher ones run past the vector.
    std::vector<std::uint8_t> r(kInputLength, 0);
    r[0] = 0x06;
    if (down.size() > 0)
        r[2] = 1;
    for (int i : down)
        r[static_cast<std::size_t>(i)] = 1;
    return r;
}

class KeyBoardDlgTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDeviceState> PlugKeypad()
    {
        // The sibling interface is added first, so the tool has to choose by hardware id and
        // cannot just take the first entry. Adding raises no notice; a tool that is already
        // running needs Notice() as well.
        platform_.AddInterface("HID\\VID_6C1E&PID_0201&REV_0100&MI_00", "/dev/fake/vid_6c1e&pid_0201&mi_00#1");
        auto keypad = platform_.AddInterface(kKeypadId, kKeypadPath);
        keypad->caps = { kInputLength, kOutputLength, 0 };
        return keypad;
    }

    void Notice(HotPlugChange change, const std::string& path = kKeypadPath, bool hid = true)
    {
        platform_.RaiseNotice({ change, hid, path });
    }

    // Controls carry their numeric id as object name, which is how the tests reach them.
    QWidget* Highlight() { return tool_->findChild<QWidget*>(QString::number(CKeyBoardDlg::IDC_KEY_HIGHLIGHT)); }

    void MakeTool()
    {
        tool_ = std::make_unique<CKeyBoardDlg>(platform_, [this](int step) { wheel_ += step; });
        tool_->Create();
    }

    // Geometry alone would not do, because a hidden highlight may still hold the rectangle of an
    // earlier key.
    bool WaitHighlightAt(QRect rect)
    {
        return QTest::qWaitFor([&] { return Highlight()->isVisible() && Highlight()->geometry() == rect; });
    }

    // Members are destroyed in reverse order, so the tool goes first, while the platform and the
    // counter its callback writes to still exist.
    FakeHidPlatform platform_;
    int wheel_ = 0;
    std::unique_ptr<CKeyBoardDlg> tool_;
};

TEST_F(KeyBoardDlgTest, StartUpWithKeypadShowsCentredStartsItAndFollowsKeys)
{
    auto keypad = PlugKeypad();
    MakeTool();
    ASSERT_TRUE(tool_->isVisible());
    EXPECT_EQ(tool_->windowTitle(), "QK70键盘测试工具");
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((tool_->frameGeometry().center() - screenCentre).manhattanLength(), 2);

    const std::vector<std::uint8_t> start { 3, 1, 2, 0, 0, 0, 0, 0, 0 };
    // Opening the keypad sends exactly one output report, 9 bytes long to match kOutputLength.
    EXPECT_EQ(keypad->Writes(), std::vector<std::vector<std::uint8_t>> { start });

    keypad->FeedReport(Keys({ 4 }));
    EXPECT_TRUE(WaitHighlightAt(QRect(148, 175, 32, 32)));

    keypad->FeedReport(Keys({}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Highlight()->isHidden(); }));

    // With two keys down the lowest index wins, so key 3 lights and key 5 does not.
    keypad->FeedReport(Keys({ 5, 3 }));
    EXPECT_TRUE(WaitHighlightAt(QRect(95, 175, 32, 32)));

    keypad->FeedReport(Keys({ 12 }));
    keypad->FeedReport(Keys({ 12 }));
    keypad->FeedReport(Keys({ 13 }));
    // The steps +1, +1 and -1 leave 1, and a wheel key also hides the highlight left by key 3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wheel_ == 1 && Highlight()->isHidden(); }));
}

TEST_F(KeyBoardDlgTest, EachKeyIndexHasItsAction)
{
    MakeTool(); // no keypad: the actions are the tool's own
    EXPECT_FALSE(tool_->isVisible());
    const struct {
        int index;
        QRect rect; // empty: hidden
        int wheel;
    } cases[] = {
        { 3, { 95, 175, 32, 32 }, 0 },
        { 5, { 201, 175, 32, 32 }, 0 },
        { 6, { 95, 227, 32, 30 }, 0 },
        { 14, { 148, 225, 32, 32 }, 0 },
        { 7, { 201, 227, 32, 30 }, 0 },
        { 10, { 201, 275, 32, 32 }, 0 },
        { 11, { 151, 99, 21, 23 }, 0 },
        { 12, {}, +1 },
        { 13, {}, -1 },
        { 15, {}, 0 },
        { 200, {}, 0 },
        { kKeypadRelease, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Key 4 is lit first so that a hidden highlight is the work of the tested index and not
        // the starting state. The counter is reset afterwards for the same reason.
        tool_->ShowKeyHighlight(4);
        wheel_ = 0;
        tool_->ShowKeyHighlight(c.index);
        EXPECT_EQ(wheel_, c.wheel);
        if (c.rect.isEmpty()) {
            EXPECT_TRUE(Highlight()->isHidden());
        } else {
            EXPECT_FALSE(Highlight()->isHidden());
            EXPECT_EQ(Highlight()->geometry(), c.rect);
        }
    }
}

TEST(KeypadReport, KeyDownMarkerAndLowestKeyDecide)
{
    // Byte 2 is judged first: unless it equals 1 the result is a release, even with key bytes set.
    // Otherwise the scan starts at byte 3 and the first byte equal to 1 gives its index. No such
    // byte, or a report too short to hold the marker, means no change.
    const struct {
        std::vector<std::uint8_t> report;
        int key;
    } cases[] = {
        { { 6, 0, 1, 0, 1, 0, 0 }, 4 },
        { { 6, 0, 1, 0, 0, 1, 1 }, 5 },
        { { 6, 0, 1, 0, 0, 0, 0 }, kKeypadNoChange },
        { { 6, 0, 0, 1, 1, 0, 0 }, kKeypadRelease },
        { { 6, 0, 2, 1, 0, 0, 0 }, kKeypadRelease },
        { { 6, 0, 1, 2, 0, 0, 1 }, 6 }, // only a byte equal to 1 counts
        { { 6, 1 }, kKeypadNoChange },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeypadKeyFromReport(c.report), c.key);
}

// A device that delivers scripted read lengths, then stops its reader.
class ScriptedReads final : public HidDevice {
public:
    ScriptedReads(std::vector<std::size_t> lengths, ReaderControl& control)
        : lengths_(std::move(lengths))
        , control_(control)
    {
    }
    bool GetAttributes(HidAttributes&) override { return true; }
    bool GetCaps(HidCaps&) override { return true; }
    ReadResult Read(std::span<std::uint8_t> buffer, int) override
    {
        if (next_ == lengths_.size()) {
            // The stop request comes before the return, so the reader loop finds it set when it
            // handles the cancelled read.
            control_.RequestStop();
            return { IoStatus::Cancelled, 0 };
        }
        // The buffer is filled in full whatever length is reported, so a short read can be
        // rejected only by its length. Read n carries key 3 + n, which tells the reads apart.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });
        buffer[2] = 1;
        buffer[3 + next_] = 1;
        return { IoStatus::Ok, lengths_[next_++] };
    }
    IoStatus Write(std::span<const std::uint8_t>, int) override { return IoStatus::Ok; }
    void CancelIo() override { }
    void Interrupt() override { }
    bool GetIndexedString(int, std::span<std::uint8_t>) override { return false; }

private:
    std::vector<std::size_t> lengths_;
    ReaderControl& control_;
    std::size_t next_ = 0;
};

TEST(KeypadReader, ReadsShorterThanTheReportLengthAreIgnored)
{
    auto control = std::make_shared<ReaderControl>();
    std::vector<int> keys;
    KeypadReaderParams params;
    params.device
        = std::make_shared<ScriptedReads>(std::vector<std::size_t> { kInputLength - 1, kInputLength, 4 }, *control);
    params.inputLength = kInputLength;
    params.control = control.get();
    params.onKey = [&](int key) { keys.push_back(key); };
    // This runs on the test's own thread and returns once the scripted device has asked for the
    // stop.
    RunKeypadReader(params);
    // The reads report 15, 16 and 4 bytes and carry keys 3, 4 and 5. Only the second has the full
    // length, so only key 4 arrives.
    EXPECT_EQ(keys, std::vector<int> { 4 });
}

TEST_F(KeyBoardDlgTest, UnplugHidesAndClosesReplugShowsAtTheLastPlace)
{
    auto keypad = PlugKeypad();
    MakeTool();
    tool_->move(37, 41);
    const QPoint placed = tool_->pos();

    // Other interfaces and other device classes change nothing.
    Notice(HotPlugChange::Removal, "/dev/fake/vid_6c1e&pid_0201&mi_00#1");
    Notice(HotPlugChange::Removal, kKeypadPath, false);
    Notice(HotPlugChange::Removal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool_->isVisible(); }));
    EXPECT_FALSE(tool_->IsKeypadOpen());
    // Still one open call, so the two unrelated notices did not make the tool reopen the device.
    EXPECT_EQ(platform_.OpenCalls(), 1);

    Notice(HotPlugChange::Arrival);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool_->isVisible(); }));
    EXPECT_EQ(tool_->pos(), placed);
    // Each opening sends the start report again, so the replug brings the count to two.
    EXPECT_EQ(keypad->Writes().size(), 2u);
    keypad->FeedReport(Keys({ 9 }));
    EXPECT_TRUE(WaitHighlightAt(QRect(148, 275, 32, 32)));
}

TEST_F(KeyBoardDlgTest, CloseBoxOnlyHidesAndEscEnterDoNothing)
{
    auto keypad = PlugKeypad();
    MakeTool();
    QTest::keyClick(tool_.get(), Qt::Key_Escape);
    QTest::keyClick(tool_.get(), Qt::Key_Return);
    EXPECT_TRUE(tool_->isVisible());

    tool_->close();
    EXPECT_FALSE(tool_->isVisible());
    ASSERT_TRUE(tool_->IsKeypadOpen());
    keypad->FeedReport(Keys({ 10 }));
    // Only the geometry is compared, because a child of a hidden window is never visible. The
    // match shows that the reader keeps running after the close box.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Highlight()->geometry() == QRect(201, 275, 32, 32); }));

    Notice(HotPlugChange::Removal);
    // The window is already hidden, so the removal can only be followed through the open state.
    // Waiting here keeps the two notices apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool_->IsKeypadOpen(); }));
    Notice(HotPlugChange::Arrival);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool_->isVisible(); }));
}

TEST_F(KeyBoardDlgTest, WithoutKeypadItStaysHiddenUntilOneArrives)
{
    MakeTool();
    EXPECT_FALSE(tool_->isVisible());
    auto keypad = PlugKeypad();
    Notice(HotPlugChange::Arrival, "/DEV/FAKE/VID_6C1E&PID_0201&MI_01#1"); // matched upper-cased, but not openable
    // Nothing happening gives no event to wait for, so the loop simply runs for a short fixed
    // time.
    QTest::qWait(20);
    EXPECT_FALSE(tool_->isVisible());
    Notice(HotPlugChange::Arrival);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool_->isVisible(); }));
    // One write in all: the upper-cased arrival sent no start report.
    EXPECT_EQ(keypad->Writes().size(), 1u);
}

TEST(KeyBoardDlgSim, SimulatedKeypadDemoLightsKeysAndTurnsTheWheel)
{
    SimHidPlatform platform;
    platform.Keypad().SetDemo(
        BuildKeypadScript(platform.Keypad().Config().inputReportLength), std::chrono::milliseconds(20));
    int wheel = 0;
    int maxWheel = 0;
    CKeyBoardDlg tool(platform, [&](int step) {
        wheel += step;
        maxWheel = std::max(maxWheel, wheel);
    });
    tool.Create();
    ASSERT_TRUE(tool.isVisible());
    auto* highlight = tool.findChild<QWidget*>(QString::number(CKeyBoardDlg::IDC_KEY_HIGHLIGHT));
    bool sawCentre = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The demo soon moves on to other keys, so the sighting is latched instead of having to
        // coincide with the wheel condition.
        sawCentre = sawCentre || highlight->geometry() == QRect(148, 225, 32, 32);
        // The wheel also stands at 0 before the demo begins; the recorded peak of 3 proves that it
        // went up and came back.
        return sawCentre && maxWheel == 3 && wheel == 0;
    }));
}

TEST_F(KeyBoardDlgTest, ClosingWhileKeysStreamEndsPromptly)
{
    auto keypad = PlugKeypad();
    MakeTool();
    std::atomic<bool> streaming { true };
    std::thread feeder([&] {
        for (int i = 0; streaming.load(); ++i) {
            // 3 + i % 12 cycles through indexes 3 to 14, so highlight and wheel keys are both in
            // the stream.
            keypad->FeedReport(Keys({ 3 + i % 12 }));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Fifty read calls make sure the reader is busy before the close begins.
    ASSERT_TRUE(keypad->WaitForReadCalls(50, 5000));

    // The GUI thread blocks in the close without serving events; a reader that
    // waited for it would never end. The guard turns such a hang into a failure.
    std::promise<void> closed;
    std::thread guard([done = closed.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            // A blocked GUI thread could not report a failed expectation, so the guard ends the
            // process itself.
            std::fputs("CloseKeypad did not return while keys streamed\n", stderr);
            std::abort();
        }
    });
    tool_->CloseKeypad();
    closed.set_value();
    guard.join();
    EXPECT_FALSE(tool_->IsKeypadOpen());

    tool_.reset(); // and the window goes with queued key events still pending
    // The feeder runs on until the window is gone, so both the close and the destruction happen
    // under load.
    streaming.store(false);
    feeder.join();
}

} // namespace
