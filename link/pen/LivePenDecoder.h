#pragma once
// The reader's decoder for a pen tablet read through its report descriptor:
// shows each report to the raw-report hook, queues the pen, key and wheel
// events the descriptor decoder makes of it, drives the pointer for pen events
// and keeps the latest extra axes. Reports come as every platform reads them,
// led by the report id, a 0 when the descriptor numbers none.

#include "link/core/InputReportDecoder.h"
#include "link/core/RawReportHook.h"
#include "link/core/TabletEventQueue.h"
#include "link/pen/DescriptorDecoder.h"
#include "link/pen/PenAxesSlot.h"
#include "link/pen/PenInterface.h"

namespace tavik {

class LivePenDecoder final : public InputReportDecoder {
public:
    LivePenDecoder(const PenInterface& pen, TabletEventQueue& queue, const RawReportHookSlot& hook, DecoderSink* sink,
        PenAxesSlot& axes);

    void Decode(std::span<std::uint8_t> report, std::int64_t stampUs = 0) override;
    bool PenInRange() const override { return decoder_.PenInRange(); }

private:
    DescriptorDecoder decoder_;
    bool numbered_;
    DecodedReport decoded_;
    TabletEventQueue& queue_;
    const RawReportHookSlot& hook_;
    DecoderSink* sink_;
    PenAxesSlot& axes_;
};

} // namespace tavik
