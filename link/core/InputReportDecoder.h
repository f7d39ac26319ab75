#pragma once
// What the reader thread hands each input report to: the vendor decoder for the
// tester's own interface, the descriptor-driven one for any other pen tablet.

#include "link/core/TabletEvent.h"

#include <array>
#include <cstdint>
#include <span>

namespace tavik {

class InputReportDecoder {
public:
    virtual ~InputReportDecoder() = default;
    // One completed report as read, with its read stamp (steady clock, microseconds).
    virtual void Decode(std::span<std::uint8_t> report, std::int64_t stampUs = 0) = 0;
    // Whether the pen is in proximity after the last report decoded: a leave
    // ends it (also one that lifts the tip), key and wheel reports leave it as it was.
    virtual bool PenInRange() const { return false; }
};

// What a decoder hands on besides queued events.
class DecoderSink {
public:
    virtual ~DecoderSink() = default;
    // The tablet asked for these six bytes back; the first one is non-zero.
    virtual void SendEcho(const std::array<std::uint8_t, 6>& bytes) = 0;
    // A pen event was just queued: drive the pointer if emulation is on.
    virtual void OnPenQueued(const TabletEvent& event) = 0;
};

} // namespace tavik
