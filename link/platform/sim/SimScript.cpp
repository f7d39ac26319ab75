#include "link/platform/sim/SimScript.h"

#include <algorithm>
#include <cmath>

namespace tavik {

SimReport SimPenReport(std::uint8_t status, std::int32_t x, std::int32_t y, int pressure, std::size_t length, int penId)
{
    SimReport r(std::max<std::size_t>(length, 8), 0);
    r[0] = 0x02;
    r[1] = status;
    r[2] = static_cast<std::uint8_t>(x);
    r[3] = static_cast<std::uint8_t>(x >> 8);
    r[4] = static_cast<std::uint8_t>(y);
    r[5] = static_cast<std::uint8_t>(y >> 8);
    const unsigned word = (static_cast<unsigned>(pressure) & 0x1FFF) | (static_cast<unsigned>(penId & 7) << 13);
    r[6] = static_cast<std::uint8_t>(word);
    r[7] = static_cast<std::uint8_t>(word >> 8);
    if (r.size() > 11) {
        r[10] = static_cast<std::uint8_t>(x >> 16);
        r[11] = static_cast<std::uint8_t>(y >> 16);
    }
    return r;
}

SimReport SimKeyReport(std::uint32_t keyBits, std::uint8_t wheel, std::size_t length)
{
    SimReport r(std::max<std::size_t>(length, 8), 0);
    r[0] = 0x02;
    r[1] = 0xF0;
    r[2] = static_cast<std::uint8_t>(keyBits);
    r[3] = static_cast<std::uint8_t>(keyBits >> 8);
    r[4] = static_cast<std::uint8_t>(keyBits >> 16);
    r[7] = wheel;
    return r;
}

SimReport SimEchoRequest(const std::uint8_t (&bytes)[6], std::size_t length)
{
    SimReport r(std::max<std::size_t>(length, 16), 0);
    r[0] = 0x02;
    r[1] = 0xF8;
    r[2] = 0x02;
    std::copy(std::begin(bytes), std::end(bytes), r.begin() + 10);
    return r;
}

std::vector<SimReport> BuildTabletScript(const SimGeometry& g, std::size_t length)
{
    constexpr std::uint8_t kHover = 0xA0, kTouch = 0xA1, kBarrel = 0xA2, kBarrelTouch = 0xA3, kLeave = 0xC0;
    constexpr std::uint32_t kHeldChord = (1u << 1) | (1u << 4);
    constexpr int kStrokes = 5;
    constexpr int kPointsPerStroke = 80;
    std::vector<SimReport> script;
    auto pen = [&](std::uint8_t status, std::int32_t x, std::int32_t y, int pressure = 0) {
        script.push_back(SimPenReport(status, x, y, pressure, length));
    };

    // Express keys K1..K8, each down and up; then K2 and K5 pressed together
    // and held through the strokes, as an operator holding a modifier would.
    for (int k = 0; k < 8; ++k) {
        script.push_back(SimKeyReport(1u << k, 0x00, length));
        script.push_back(SimKeyReport(0, 0x00, length));
    }
    script.push_back(SimKeyReport(kHeldChord, 0x00, length));

    // Hover in from the middle towards the first stroke's start.
    for (int i = 0; i < 10; ++i)
        pen(kHover, g.maxX / 2 - i * (g.maxX / 20), g.maxY / 2 - i * (g.maxY / 20));

    // Strokes from left edge to right edge, top to bottom; pressure rises to
    // the maximum mid-stroke and falls again.
    for (int s = 0; s < kStrokes; ++s) {
        const std::int32_t y = static_cast<std::int32_t>(static_cast<std::int64_t>(g.maxY) * s / (kStrokes - 1));
        pen(kHover, 0, y);
        for (int i = 0; i < kPointsPerStroke; ++i) {
            const std::int32_t x
                = static_cast<std::int32_t>(static_cast<std::int64_t>(g.maxX) * i / (kPointsPerStroke - 1));
            const double t = static_cast<double>(i) / (kPointsPerStroke - 1);
            const int pressure = 64 + static_cast<int>(std::lround((g.maxPressure - 64) * (1.0 - std::abs(2 * t - 1))));
            pen(kTouch, x, y, pressure);
        }
        const bool last = s == kStrokes - 1;
        if (last) {
            // The first barrel button pressed while the tip still touches.
            for (int i = 0; i < 5; ++i)
                pen(kBarrelTouch, g.maxX - i * 100, y, 2000);
        }
        pen(kHover, last ? g.maxX - 500 : g.maxX, y); // lift
    }

    // The first barrel button while hovering, then released.
    for (int i = 0; i < 5; ++i)
        pen(kBarrel, g.maxX / 2, g.maxY / 2 + i * 100);
    pen(kHover, g.maxX / 2, g.maxY / 2);

    // Out of range: only the first Leave report counts.
    for (int i = 0; i < 3; ++i)
        pen(kLeave, 0, 0);

    // The chord held while drawing is let go.
    script.push_back(SimKeyReport(0, 0x00, length));

    // Wheel: a forward cycle (two +1 steps), a backward cycle (two -1 steps),
    // then one relative step each way.
    for (std::uint8_t w : { 0x40, 0xC0, 0x80, 0x00 })
        script.push_back(SimKeyReport(0, w, length));
    for (std::uint8_t w : { 0x80, 0xC0, 0x40, 0x00 })
        script.push_back(SimKeyReport(0, w, length));
    script.push_back(SimKeyReport(0, 0x01, length));
    script.push_back(SimKeyReport(0, 0xFF, length));
    return script;
}

std::vector<SimReport> BuildKeypadScript(std::size_t length)
{
    // Byte 2 = 1 marks a key down; from byte 3 on, one byte per key index.
    auto keys = [length](int index) {
        SimReport r(std::max<std::size_t>(length, 16), 0);
        r[0] = 0x01;
        if (index > 0) {
            r[2] = 1;
            r[static_cast<std::size_t>(index)] = 1;
        }
        r.resize(length);
        return r;
    };
    std::vector<SimReport> script;
    for (int key : { 3, 4, 5, 6, 14, 7, 8, 9, 10, 11 }) {
        script.push_back(keys(key));
        script.push_back(keys(0));
    }
    for (int wheel : { 12, 12, 12, 13, 13, 13 })
        script.push_back(keys(wheel));
    script.push_back(keys(0));
    return script;
}

} // namespace tavik
