#pragma once
// The decoded tablet event, copied by value from the reader to every listener.

#include <cstdint>

namespace tavik {

enum TabletEventKind : std::int32_t {
    Pen = 1,
    Key = 2,
    Wheel = 4,
};

enum PenState : std::int32_t {
    Hover = 0,
    PenDown = 1,
    PenMove = 2,
    PenUp = 3,
    Leave = 4,
};

// Bits of TabletEvent::penButtons for pens decoded from their report descriptor: the tip,
// the first and second barrel buttons, the eraser end touching, and the pen turned over
// (eraser end towards the surface) while in range.
inline constexpr std::uint16_t kPenTipBit = 0x01, kPenBarrel1Bit = 0x02, kPenBarrel2Bit = 0x04, kPenEraserBit = 0x08,
                               kPenInvertBit = 0x10;

// Field order and widths are fixed: listeners receive the record as it stands.
struct TabletEvent {
    std::int32_t kind = 0; // 0 means "no event"
    std::int32_t keyMask = 0;
    std::int32_t virtualKey = 0;
    std::int32_t keyState = 0;
    std::int32_t penState = 0;
    std::uint16_t penButtons = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t pressure = 0;
    std::int16_t penId = 0; // pen id for pen events, the step (+1/-1) for wheel events

    friend bool operator==(const TabletEvent&, const TabletEvent&) = default;
};

} // namespace tavik
