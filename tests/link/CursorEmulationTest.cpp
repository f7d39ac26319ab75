/*
 * Checks how pen events turn into pointer input, first in the mapping function alone and then on
 * the path from raw report bytes to an injector. The first test calls CursorInputFor with a table
 * of events. The others feed reports to the decoder of a fake tablet's link and compare what
 * RecordingInjector has collected. They give the link its injector and screen size before they
 * turn emulation on. The last test cuts a stroke short in several ways and expects one button
 * release from each.
 */
#include "link/pointer/CursorEmulation.h"
#include "link/session/TabletLink.h"
#include "link/session/TabletSession.h"
#include "tests/link/FakeTablet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

namespace tavik {
namespace {

constexpr std::uint32_t kMove = PointerInput::Move | PointerInput::Absolute;

TabletEvent Pen(std::int32_t state, int x, int y)
{
    // The kind needs its namespace: inside this function a plain Pen would name the function
    // itself.
    TabletEvent e;
    e.kind = tavik::Pen;
    e.penState = state;
    e.x = x;
    e.y = y;
    return e;
}

TEST(CursorEmulation, OneInputPerPenState)
{
    // Positions scale to 0..65535 over the tablet's maximum and lose their fraction: 25400 * 65535
    // / 50800 is 32767.5 and gives 32767. Press and release carry no position, so dx and dy stay
    // 0. A maximum of 0 gives no input, even for a press. In the last row 0xFFFFFF * 65535 / 1 is
    // far beyond 32 bits, and the expected result is the largest signed 32-bit value.
    const struct {
        const char* name;
        TabletEvent event;
        std::uint32_t maxX, maxY;
        bool injects;
        PointerInput input;
    } cases[] = {
        { "centre on 1920x1080", Pen(Hover, 25400, 15240), 50800, 30480, true, { kMove, 32767, 32767 } },
        { "move", Pen(PenMove, 50800, 30480), 50800, 30480, true, { kMove, 65535, 65535 } },
        { "origin", Pen(Hover, 0, 0), 50800, 30480, true, { kMove, 0, 0 } },
        { "down", Pen(PenDown, 100, 100), 50800, 30480, true, { PointerInput::LeftDown, 0, 0 } },
        { "up", Pen(PenUp, 100, 100), 50800, 30480, true, { PointerInput::LeftUp, 0, 0 } },
        { "leave", Pen(Leave, 100, 100), 50800, 30480, false, {} },
        { "key", TabletEvent { Key, 1, 0, 1 }, 50800, 30480, false, {} },
        { "wheel", TabletEvent { Wheel, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, 50800, 30480, false, {} },
        { "maxX 0", Pen(Hover, 100, 100), 0, 30480, false, {} },
        { "maxY 0, down", Pen(PenDown, 100, 100), 50800, 0, false, {} },
        { "far past the maximum", Pen(Hover, 0xFFFFFF, 0xFFFFFF), 1, 1, true, { kMove, 2147483647, 2147483647 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = CursorInputFor(c.event, c.maxX, c.maxY, 1920, 1080);
        ASSERT_EQ(input.has_value(), c.injects);
        if (input) {
            EXPECT_EQ(input->flags, c.input.flags);
            EXPECT_EQ(input->dx, c.input.dx);
            EXPECT_EQ(input->dy, c.input.dy);
        }
    }
}

// The lock allows input to arrive on another thread than the test's. Inputs returns a copy, so the
// test can examine it without holding the lock.
struct RecordingInjector : PointerInjector {
    void Inject(const PointerInput& input) override
    {
        std::lock_guard lock(mutex);
        inputs.push_back(input);
    }
    std::vector<PointerInput> Inputs()
    {
        std::lock_guard lock(mutex);
        return inputs;
    }
    std::mutex mutex;
    std::vector<PointerInput> inputs;
};

struct FixedScreen : ScreenMetrics {
    int Width() const override { return 1920; }
    int Height() const override { return 1080; }
};

// Through the decoder: only queued pen events drive the pointer, and only while
// the switch is on.
TEST(CursorEmulation, FollowsTheSwitchAndSkipsRepeatedLeave)
{
    test::FakeTablet tablet;
    auto& link = *tablet.link;
    // Set before the tablet is opened and its identity read. The expected values below, such as x
    // 50800 becoming 65535, hold for a maximum X of 50800.
    tablet.device->strings[100] = { 0x70, 0xC6, 0x10, 0x77, 0, 0, 0xFF, 0x1F };
    ASSERT_TRUE(link.OpenTabletDevice(test::kFakeTabletPath));
    TabletIdentity id;
    ASSERT_EQ(link.ReadIdentity(&id), 0);
    auto injector = std::make_shared<RecordingInjector>();
    link.SetPointerInjector(injector);
    link.SetScreenMetrics(std::make_shared<FixedScreen>());

    auto feed = [&](std::vector<std::uint8_t> report) { link.Decoder().Decode(report); };
    feed(test::PenReport(0xA0, 25400, 15240)); // switch off: nothing
    EXPECT_TRUE(injector->Inputs().empty());

    link.SetCursorEmulation(true);
    feed(test::PenReport(0xA0, 25400, 15240));
    feed(test::PenReport(0xA1, 25400, 15240, 100));
    feed(test::PenReport(0xA1, 50800, 30480, 100));
    feed(test::PenReport(0xA0, 50800, 30480));
    feed(test::PenReport(0xC0, 0, 0));
    feed(test::PenReport(0xC0, 0, 0));
    feed({ 0x02, 0xF0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0 });

    // Seven reports give four inputs: hover moves, the first touch presses, the touch at a new
    // place moves, and the return to hover releases. The two 0xC0 reports and the last report add
    // nothing.
    const auto inputs = injector->Inputs();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].flags, kMove);
    EXPECT_EQ(inputs[0].dx, 32767);
    EXPECT_EQ(inputs[1].flags, PointerInput::LeftDown);
    EXPECT_EQ(inputs[2].flags, kMove);
    EXPECT_EQ(inputs[2].dx, 65535);
    EXPECT_EQ(inputs[3].flags, PointerInput::LeftUp);
}

// A stroke cut short must not leave the left button held: each way it can end
// injects one release, and only while a press is held.
TEST(CursorEmulation, HeldButtonIsReleasedWhenTheStrokeIsCutShort)
{
    struct Case {
        const char* name;
        // The session is passed as a reference to its owning pointer so that the exit case can
        // destroy it.
        std::function<void(test::FakeTablet&, std::unique_ptr<TabletSession>&)> cut;
    } const cases[] = {
        { "tablet closed on unplug", [](test::FakeTablet& t, auto&) { t.link->CloseTabletDevice(); } },
        { "session stopped", [](test::FakeTablet&, auto& s) { s->Stop(); } },
        { "emulation switched off", [](test::FakeTablet& t, auto&) { t.link->SetCursorEmulation(false); } },
        { "exit",
            [](test::FakeTablet& t, auto& s) {
                // The session was built on the link, so it goes first.
                s.reset();
                t.link.reset();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner scope so that it outlives the tablet and the session; the
        // count after the scope then shows that destroying them adds no second release.
        auto injector = std::make_shared<RecordingInjector>();
        {
            test::FakeTablet tablet;
            tablet.device->strings[100] = { 0x70, 0xC6, 0x10, 0x77, 0, 0, 0xFF, 0x1F };
            auto session = std::make_unique<TabletSession>(tablet.link);
            ASSERT_EQ(session->Start(), 0);
            tablet.link->SetPointerInjector(injector);
            tablet.link->SetScreenMetrics(std::make_shared<FixedScreen>());
            tablet.link->SetCursorEmulation(true);
            // Hover gives a move and touch a press, so the release caused by the cut is the third
            // input.
            for (auto report : { test::PenReport(0xA0, 100, 100), test::PenReport(0xA1, 100, 100, 100) })
                tablet.link->Decoder().Decode(report);
            ASSERT_EQ(injector->Inputs().back().flags, PointerInput::LeftDown);

            c.cut(tablet, session);
            const auto inputs = injector->Inputs();
            ASSERT_EQ(inputs.size(), 3u);
            EXPECT_EQ(inputs.back().flags, PointerInput::LeftUp);
        }
        EXPECT_EQ(injector->Inputs().size(), 3u) << "released once only";
    }

    // Without a held press, nothing is injected.
    auto injector = std::make_shared<RecordingInjector>();
    test::FakeTablet tablet;
    tablet.link->SetPointerInjector(injector);
    tablet.link->SetScreenMetrics(std::make_shared<FixedScreen>());
    tablet.link->SetCursorEmulation(true);
    // Switching off and closing both release a held button in the cases above; here no pen has
    // touched, so neither may inject.
    tablet.link->SetCursorEmulation(false);
    tablet.link->CloseTabletDevice();
    EXPECT_TRUE(injector->Inputs().empty());
}

} // namespace
} // namespace tavik
