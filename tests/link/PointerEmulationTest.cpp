#include "link/pointer/PointerEmulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik {
namespace {

// Holds the first caller that passes it until Open, so a test can act while an
// emulation step is half done.
struct Gate {
    void Pass()
    {
        if (!armed.exchange(false))
            return;
        reached.set_value();
        opened.wait();
    }
    void WaitReached() { reachedFuture.wait(); }
    void Open() { open.set_value(); }

    std::atomic<bool> armed { true };
    std::promise<void> reached;
    std::future<void> reachedFuture = reached.get_future();
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

struct RecordingInjector : PointerInjector {
    void Inject(const PointerInput& input) override
    {
        if (input.flags & PointerInput::LeftDown && gateThePress)
            gate.Pass();
        std::lock_guard lock(mutex);
        inputs.push_back(input.flags);
    }
    std::vector<std::uint32_t> Inputs()
    {
        std::lock_guard lock(mutex);
        return inputs;
    }
    bool gateThePress = false;
    Gate gate;
    std::mutex mutex;
    std::vector<std::uint32_t> inputs;
};

struct Screen : ScreenMetrics {
    int Width() const override { return 1920; }
    int Height() const override { return 1080; }
    ScreenLayout Layout() const override
    {
        if (gateTheLayout)
            gate.Pass();
        return ScreenMetrics::Layout();
    }
    bool gateTheLayout = false;
    mutable Gate gate;
};

TabletEvent PenDownEvent()
{
    TabletEvent e;
    e.kind = Pen;
    e.penState = PenDown;
    e.x = 100;
    e.y = 100;
    return e;
}

struct PointerEmulationTest : ::testing::Test {
    void SetUp() override
    {
        pointer.SetPointerInjector(injector);
        pointer.SetScreenMetrics(screen);
        pointer.SetCursorEmulation(true);
    }
    void Press() { pointer.EmulateCursor(PenDownEvent(), 50800, 30480); }

    std::shared_ptr<RecordingInjector> injector = std::make_shared<RecordingInjector>();
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    PointerEmulation pointer;
};

// A press already worked out when the switch goes off is dropped: nothing may
// follow the switch's release.
TEST_F(PointerEmulationTest, NoInputFollowsTheSwitchGoingOff)
{
    screen->gateTheLayout = true;
    std::thread reader([this] { Press(); });
    screen->gate.WaitReached();
    pointer.SetCursorEmulation(false);
    screen->gate.Open();
    reader.join();
    EXPECT_TRUE(injector->Inputs().empty());

    Press();
    EXPECT_TRUE(injector->Inputs().empty());
}

// A press being injected when the switch goes off is released after it, not
// before it (which would leave the button held).
TEST_F(PointerEmulationTest, SwitchingOffReleasesAPressInFlightAfterIt)
{
    injector->gateThePress = true;
    std::thread reader([this] { Press(); });
    injector->gate.WaitReached();
    std::thread off([this] { pointer.SetCursorEmulation(false); });
    // Time for the switch-off to reach its release while the press is held up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    injector->gate.Open();
    reader.join();
    off.join();
    EXPECT_EQ(injector->Inputs(), (std::vector<std::uint32_t> { PointerInput::LeftDown, PointerInput::LeftUp }));
}

} // namespace
} // namespace tavik
