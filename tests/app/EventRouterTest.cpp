/*
 * Feeds hand-made tablet events to EventRouter::Route and checks what arrives at recording panels
 * and a counting sink. Route acts before it returns, so each expectation can follow directly. The
 * router keeps state between events, namely whether the barrel press was already reported, the
 * time mark and the report count, so the order of events within a test matters. Time comes from a
 * callback that reads a plain variable, which lets the tests move the clock by assignment.
 */
#include "app/EventRouter.h"

#include "tests/app/FakePanels.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

using test::FakeToolBar;
using test::RecordingKeyPanel;
using test::RecordingWorkView;

class CountingSink : public RouteSink {
public:
    void PostClear() override { ++clears; }
    void DockHiddenKeyPanel() override { ++docks; }
    int clears = 0;
    int docks = 0;
};

TabletEvent Pen(std::uint16_t buttons, std::uint16_t pressure = 100, std::int16_t penId = 1)
{
    TabletEvent e;
    e.kind = TabletEventKind::Pen;
    e.penState = PenState::PenMove;
    e.penButtons = buttons;
    e.pressure = pressure;
    e.penId = penId;
    return e;
}

struct RouterFixture : ::testing::Test {
    RouterFixture()
    {
        panels.workView = &workView;
        panels.keyPanel = &keyPanel;
        panels.toolBar = &toolBar;
    }
    std::uint32_t now = 0;
    // Reads now at each call, so setting it takes effect with the next event.
    EventRouter router { [this] { return now; } };
    RecordingWorkView workView;
    RecordingKeyPanel keyPanel;
    FakeToolBar toolBar;
    MainPanels panels;
    CountingSink sink;
};

TEST_F(RouterFixture, BarrelButtonPostsOneClearPerPress)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> buttons;
        int clears;
    };
    // A value of exactly 2 posts a clear and 0 re-arms it; 3 does not count as a press although it
    // contains the same bit. In 2, 4, 2, 0, 0, 2 the first 2 posts, the second is silent because 4
    // did not re-arm, and the last posts again: 2 clears.
    const Case cases[] = {
        { "held for many reports", { 2, 2, 2, 2, 2 }, 1 },
        { "released and pressed again", { 2, 2, 0, 2 }, 2 },
        { "2 -> 3 -> 2 without release", { 2, 3, 2 }, 1 },
        { "other buttons never clear", { 4, 8, 3, 0, 5 }, 0 },
        { "release needs the value 0", { 2, 4, 2, 0, 0, 2 }, 2 },
    };
    for (const Case& c : cases) {
        // A new router for each case, since a press left unreleased would silence the next case.
        EventRouter fresh([] { return 0u; });
        CountingSink counting;
        for (std::uint16_t b : c.buttons)
            fresh.Route(Pen(b), panels, counting);
        EXPECT_EQ(counting.clears, c.clears) << c.name;
    }
}

TEST_F(RouterFixture, ReportRateCountsPenEventsOnTheClock)
{
    struct Step {
        std::uint32_t time;
        std::vector<int> ratesAfter; // ShowReportRate calls so far
    };
    // First event at 5000 sets the mark; shown at the first event more than
    // 1000 ms later, counting both ends; exactly 1000 ms is not enough.
    const Step steps[] = {
        { 5000, {} },
        { 5500, {} },
        { 6000, {} },
        { 6001, { 4 } },
        { 7001, { 4 } },
        { 7002, { 4, 2 } },
    };
    for (const Step& s : steps) {
        now = s.time;
        router.Route(Pen(0), panels, sink);
        EXPECT_EQ(keyPanel.rates, s.ratesAfter) << "at " << s.time;
    }
    // The count restarts after each display. The event at 6001 closes the first window as its
    // fourth and is not counted again, so the second window holds just 7001 and 7002.
    EXPECT_EQ(router.ReportCounter(), 0);
}

TEST_F(RouterFixture, ReportRateSurvivesClockWrap)
{
    now = 0xFFFFFF00u;
    router.Route(Pen(0), panels, sink);
    now = 0x00000100u; // 512 ms later across the wrap
    router.Route(Pen(0), panels, sink);
    EXPECT_TRUE(keyPanel.rates.empty());
    now = 0x00000300u; // 1024 ms after the mark
    router.Route(Pen(0), panels, sink);
    EXPECT_EQ(keyPanel.rates, std::vector<int> { 3 });
}

TEST_F(RouterFixture, KeyAndWheelEventsAreNotCountedAndReachTheKeyPanel)
{
    TabletEvent key;
    key.kind = TabletEventKind::Key;
    key.keyMask = 0x5;
    key.keyState = 1;
    key.virtualKey = 0x10041; // only the low 16 bits are shown
    TabletEvent wheel;
    wheel.kind = TabletEventKind::Wheel;
    wheel.penId = -1;
    TabletEvent other;
    other.kind = 3;

    // The rounds are 2000 ms apart, so counted events would have produced a rate by the second
    // round.
    for (std::uint32_t t : { 0u, 2000u, 4000u }) {
        now = t;
        router.Route(key, panels, sink);
        router.Route(wheel, panels, sink);
        router.Route(other, panels, sink);
    }
    EXPECT_TRUE(keyPanel.rates.empty());
    EXPECT_EQ(router.ReportCounter(), 0);
    EXPECT_EQ(sink.docks, 3);
    EXPECT_EQ(keyPanel.keyStates.back(), (std::pair<int, int> { 0x5, 1 }));
    EXPECT_EQ(keyPanel.virtualKeys.back(), 0x0041);
    // A wheel event carries its step in penId: three rounds of -1 give -3.
    EXPECT_EQ(keyPanel.WheelTotal(), -3);
    EXPECT_TRUE(workView.penEvents.empty());
}

TEST_F(RouterFixture, ClickActiveToolBarZeroesPressure)
{
    router.Route(Pen(0, 700, -2), panels, sink);
    toolBar.active = true;
    router.Route(Pen(0, 700, -2), panels, sink);
    ASSERT_EQ(workView.penEvents.size(), 2u);
    EXPECT_EQ(workView.penEvents[0].pressure, 700);
    // The event is still delivered with its pen id; just the pressure is replaced.
    EXPECT_EQ(workView.penEvents[1].pressure, 0);
    EXPECT_EQ(workView.penIds, (std::vector<int> { -2, -2 }));
}

TEST_F(RouterFixture, MissingPanelsAreSkipped)
{
    MainPanels none;
    EXPECT_EQ(router.Route(Pen(2), none, sink), 0);
    // The clear goes to the sink, so it does not depend on any panel being set.
    EXPECT_EQ(sink.clears, 1);
}

} // namespace
} // namespace tavik
