#pragma once
// Turns the tablet's input reports into at most one TabletEvent each.

#include "link/core/InputReportDecoder.h"
#include "link/core/RawReportHook.h"
#include "link/core/TabletEvent.h"
#include "link/core/TabletEventQueue.h"

#include <array>
#include <cstdint>
#include <span>

namespace tavik {

// Remembered from report to report; survives a stop and a later start.
struct DecoderState {
    int contact = 0; // 1 while the tip touches
    bool inRange = false; // the pen is in proximity (a leave report ends it)
    std::int32_t lastPenState = Hover;
    int keysHeld = 0; // 1 after a key report with keys held
    std::uint8_t lastKeyByte = 0; // byte 2 of the last key report with keys held
    std::uint8_t wheelPhase = 0; // 0, 0x40 or 0x80
};

class ReportDecoder final : public InputReportDecoder {
public:
    // Shortest pen or key report the decoder reads (bytes 0..7).
    static constexpr std::size_t kMinEventReport = 8;
    // Shortest echo request: the echoed bytes sit at 10..15.
    static constexpr std::size_t kMinEchoReport = 16;

    ReportDecoder(TabletEventQueue& queue, const RawReportHookSlot& hook, DecoderSink* sink = nullptr)
        : queue_(queue)
        , hook_(hook)
        , sink_(sink)
    {
    }

    void SetSink(DecoderSink* sink) { sink_ = sink; }

    // Decodes one completed report. The report id 7 and the status byte are
    // rewritten in place, as the rest of the program expects to see them.
    // `stampUs` (when the read completed) travels with the hook's copy and
    // with every event the report yields.
    void Decode(std::span<std::uint8_t> report, std::int64_t stampUs = 0) override;

    bool PenInRange() const override { return state_.inRange; }

    const DecoderState& State() const { return state_; }

private:
    void DecodePen(std::span<std::uint8_t> b);
    void DecodeKeysAndWheel(std::span<const std::uint8_t> b);

    TabletEventQueue& queue_;
    const RawReportHookSlot& hook_;
    DecoderSink* sink_;
    DecoderState state_;
    std::int64_t stampUs_ = 0; // of the report being decoded
};

// Pen status classes after the decoder's rewrites.
enum class StatusRule { Contact, NoContact, Leave, Hover, NotPen };
StatusRule ClassifyStatus(std::uint8_t status);
std::uint8_t RewriteStatus(std::uint8_t status);

} // namespace tavik
