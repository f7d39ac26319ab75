#pragma once
// Short, readable event sequences for the checklist tests: a unit worked at 200 reports per second.

#include "link/core/ReportArrival.h"
#include "link/core/TabletEvent.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tavik::test {

struct QcClip {
    std::vector<std::pair<TabletEvent, std::int64_t>> events;
    std::vector<ReportArrival> arrivals; // one per report, events or not
    std::int64_t t = 0;
    std::int64_t step = 5000; // µs between reports
    bool inRange = false;

    QcClip& Pen(
        std::int32_t state, std::int32_t x, std::int32_t y, std::uint16_t pressure = 0, std::uint16_t buttons = 0)
    {
        TabletEvent e;
        e.kind = tavik::Pen;
        e.penState = state;
        e.x = x;
        e.y = y;
        e.pressure = pressure;
        e.penButtons = static_cast<std::uint16_t>(buttons | (state == PenDown || state == PenMove ? 1 : 0));
        return Add(e);
    }
    QcClip& Hovers(std::int32_t x, std::int32_t y, int n, std::uint16_t buttons = 0)
    {
        for (int i = 0; i < n; ++i)
            Pen(Hover, x, y, 0, buttons);
        return *this;
    }
    // Down, n moves with rising pressure up to peak, up.
    QcClip& Stroke(std::int32_t x, std::int32_t y, std::uint16_t peak, int n = 10)
    {
        Pen(PenDown, x, y, static_cast<std::uint16_t>(peak / n));
        for (int i = 1; i <= n; ++i)
            Pen(PenMove, x + i, y, static_cast<std::uint16_t>(peak * i / n));
        return Pen(PenUp, x + n, y);
    }
    QcClip& Key(std::int32_t mask, int down)
    {
        TabletEvent e;
        e.kind = tavik::Key;
        e.keyMask = mask;
        e.keyState = down;
        return Add(e);
    }
    QcClip& WheelStep(int step)
    {
        TabletEvent e;
        e.kind = tavik::Wheel;
        e.penId = static_cast<std::int16_t>(step);
        return Add(e);
    }
    QcClip& Wait(std::int64_t us)
    {
        t += us;
        return *this;
    }
    QcClip& Add(const TabletEvent& e)
    {
        events.emplace_back(e, t);
        if (e.kind == tavik::Pen)
            inRange = e.penState != Leave;
        return Report();
    }
    // A report that decodes to no event (an idle key report, a wheel half-step).
    QcClip& Report()
    {
        arrivals.push_back(ReportArrival { t, false, inRange });
        t += step;
        return *this;
    }
    template <typename Sink> void FeedTo(Sink& sink) const
    {
        for (const ReportArrival& a : arrivals)
            sink.FeedReport(a);
        for (const auto& [e, stamp] : events)
            sink.Feed(e, stamp);
    }
};

} // namespace tavik::test
