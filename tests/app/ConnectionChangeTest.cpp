// Unplugging and replugging the tablet while the main window runs.

#include "tests/app/MainWindowFixture.h"

#include "app/ConnectionController.h"

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace tavik {
namespace {

using test::kTabletHardwareId;
using test::kTabletPath;

// Adding or removing an interface on the fake platform and announcing it are two separate calls.
// Each unplug or replug below changes the interface first and raises the notice second, so that
// the handler meets the new state.
class ConnectionChange : public test::MainWindowFixture {
protected:
    // Holds for "" once the shown device info has been cleared, which is how the tests recognise
    // an unplugged display.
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
    // The closed link and the emptied display are waited for together, because the notice is not
    // handled within RaiseNotice. qWaitFor keeps the event loop running between polls, so work
    // queued for the window gets done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Link().IsTabletOpen() && Displays(""); }));

    platform->AddInterface(kTabletHardwareId, kTabletPath);
    Notice(HotPlugChange::Arrival);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Link().IsTabletOpen() && Displays("0120"); }));
    // One open at start and one at the replug; the removal in between adds none.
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
    // The link is already open here, so waiting on IsTabletOpen alone could pass before the notice
    // is handled. The count goes 0 at start, 1 after the first arrival and 2 after the second.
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
    // The wheel was set to 5 beforehand so that a total of 0 can come only from a reset.
    for (int i = 0; i < 4; ++i)
        device->FeedReport({ 0x02, 0xA2, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00, 0, 0, 0, 0 });
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Panels().keyPanel->WheelTotal() == 0; }));

    dlg.close();
    EXPECT_TRUE(dlg.IsClosing());
    // Checked without a wait: close() must have shut the link by the time it returns.
    EXPECT_FALSE(dlg.Link().IsTabletOpen());
    // A replug after the window began to close does not reopen the tablet.
    Notice(HotPlugChange::Arrival);
    QCoreApplication::processEvents();
    // The interface is still present, so a reopen would be possible. A passing run uses up the
    // whole 300 ms.
    EXPECT_FALSE(QTest::qWaitFor([&] { return dlg.Link().IsTabletOpen(); }, 300));
}

// The policy on its own: the controller over the in-memory platform, changes
// announced on the test's thread as the hot-plug thread would.
class RecordingDisplay : public ConnectionDisplay {
public:
    void ShowDeviceInfo(const TabletInfo& info) override { Log("info " + info.GetProductIdText()); }
    // Logs before it blocks, and Log has released the mutex by then, so another thread can call
    // Take() and see that a change is under way. A default-made future is not valid and must not
    // be waited on, hence the check.
    void ClearCanvas() override
    {
        Log("clear");
        if (holdClear.valid())
            holdClear.wait();
    }
    // Empties the log as it returns it, so each call covers what came since the one before.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(log_, {});
    }

    // Read without the mutex: set it before starting the thread that reaches ClearCanvas, and
    // reset it after that thread has been joined.
    std::shared_future<void> holdClear; // set: ClearCanvas waits for it

private:
    void Log(std::string line)
    {
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(line));
    }

    std::mutex mutex_;
    std::vector<std::string> log_;
};

class ConnectionPolicy : public ::testing::Test {
protected:
    ConnectionPolicy() { feed->SetEnabled(true); }

    // Drains the feed into comparable lines. Kinds not named here become "event", so an unexpected
    // entry still fails a comparison.
    std::vector<std::string> FeedLog()
    {
        std::vector<std::string> lines;
        for (const QcFeedEntry& e : feed->Take()) {
            lines.push_back(e.kind == QcFeedEntry::Kind::Plugged ? "plugged"
                    : e.kind == QcFeedEntry::Kind::Unplugged     ? "unplugged"
                    : e.kind == QcFeedEntry::Kind::Identified    ? "identified " + e.identity.productId
                                                                 : "event");
        }
        return lines;
    }

    std::shared_ptr<FakeHidPlatform> platform = std::make_shared<FakeHidPlatform>();
    std::shared_ptr<TabletLink> link = TabletLink::Create(platform);
    TabletSession session { link };
    std::shared_ptr<QcUnitFeed> feed = std::make_shared<QcUnitFeed>();
    RecordingDisplay display;
    // Members are initialised in declaration order, so the controller has to stay below the four
    // objects it is given. It is also destroyed before them.
    ConnectionController controller { link, session, feed, display };
};

TEST_F(ConnectionPolicy, EachChangeDrivesTheSessionTheQcFeedAndTheDisplayInOrder)
{
    using Lines = std::vector<std::string>;
    // present is the platform's state before the notification, and opens is the running total of
    // open calls, not the number for that step. In the second row the tablet is already there, yet
    // the total goes from 1 to 2 because the session is reopened.
    const struct Step {
        const char* what;
        bool present;
        std::int32_t change;
        bool open;
        int opens;
        Lines feed;
        Lines display;
    } steps[] = {
        { "arrival", true, 1, true, 1, { "plugged", "identified 0120" }, { "info 0120", "clear" } },
        { "arrival while open", true, 1, true, 2, { "plugged", "identified 0120" }, { "info 0120", "clear" } },
        { "removal", false, 0, false, 2, { "unplugged" }, { "info ", "clear" } },
        { "arrival of nothing to open", false, 1, false, 2, { "plugged" }, { "clear" } },
        { "another code", true, 2, false, 2, {}, {} },
    };
    controller.Listen();
    bool present = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The interface is touched when present differs from the previous step, so the repeated
        // arrival does not add it twice.
        if (step.present && !present)
            platform->AddInterface(test::kTabletHardwareId, test::kTabletPath);
        if (!step.present && present)
            platform->RemoveInterface(test::kTabletPath);
        present = step.present;
        // Runs the listeners on this thread, so the results can be checked at once.
        link->NotifyConnection(step.change);
        EXPECT_EQ(link->IsTabletOpen(), step.open);
        EXPECT_EQ(platform->OpenCalls(), step.opens);
        EXPECT_EQ(FeedLog(), step.feed);
        EXPECT_EQ(display.Take(), step.display);
    }
}

TEST_F(ConnectionPolicy, CloseWaitsForAChangeInProgressAndNothingHappensAfter)
{
    platform->AddInterface(test::kTabletHardwareId, test::kTabletPath);
    controller.Listen();
    // This snapshot stays callable after Close() has emptied the listener list, which the loop at
    // the end relies on.
    const auto held = link->ConnectionListeners().Calls(); // as a late hot-plug thread holds them
    ASSERT_EQ(held->size(), 1u);

    std::promise<void> release;
    display.holdClear = release.get_future().share();
    // launch::async forces a real thread. A deferred task would not start until get(), and the
    // wait below would never see the change begin.
    auto arrival = std::async(std::launch::async, [&] { link->NotifyConnection(1); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display.Take().empty(); }));
    auto close = std::async(std::launch::async, [&] { controller.Close(); });
    EXPECT_EQ(close.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Must come before close.get(): Close() is waiting for the change that this releases.
    release.set_value();
    close.get();
    arrival.get();
    EXPECT_TRUE(link->ConnectionListeners().Empty());
    // Throws away what the first arrival logged, so the empty checks below cover just the late
    // calls.
    FeedLog();
    display.Take();
    display.holdClear = {};

    for (std::int32_t change : { 0, 1 }) {
        // Even a removal, change 0, must leave the link open and the count at 1 once the
        // controller is closed.
        EXPECT_EQ(held->front()(ConnectionRecord { 0, 0, change }), 0);
        EXPECT_TRUE(link->IsTabletOpen()) << change; // the open session was left alone
        EXPECT_EQ(platform->OpenCalls(), 1);
        EXPECT_TRUE(FeedLog().empty());
        EXPECT_TRUE(display.Take().empty());
    }
}

} // namespace
} // namespace tavik
