#pragma once
// The simulated tablet's deterministic demonstration script, and the report
// builders it is made of.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik {

using SimReport = std::vector<std::uint8_t>;

struct SimGeometry {
    std::int32_t maxX = 50800;
    std::int32_t maxY = 30480;
    std::int32_t maxPressure = 8191;
};

// A pen report of `length` bytes (the coordinates' high bytes sit at 10 and 11
// when the length has room for them).
SimReport SimPenReport(
    std::uint8_t status, std::int32_t x, std::int32_t y, int pressure, std::size_t length, int penId = 0);
// An express-key / wheel report: key bits in bytes 2..4, the wheel byte at 7.
SimReport SimKeyReport(std::uint32_t keyBits, std::uint8_t wheel, std::size_t length);
// An echo request carrying six bytes at 10..15 (`length` must be at least 16).
SimReport SimEchoRequest(const std::uint8_t (&bytes)[6], std::size_t length);

// Express keys K1-K8 down and up, then K2+K5 held; hover in; touch down;
// strokes that sweep the whole area with rising and falling pressure; the
// first barrel button, touching and hovering; lift; Leave reports; the held
// keys let go; wheel steps both ways.
std::vector<SimReport> BuildTabletScript(const SimGeometry& geometry, std::size_t length);

// The keypad's demonstration: each key of the three-by-three grid and the small
// key pressed and released in turn, then the wheel three steps each way.
std::vector<SimReport> BuildKeypadScript(std::size_t length);

} // namespace tavik
