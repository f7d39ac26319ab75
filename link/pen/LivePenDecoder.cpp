/*
 * Passes each report to the hook, then decodes it and queues the events in decoded order; a pen
 * event also updates the axes slot and then the sink, which may be null.
 */
#include "link/pen/LivePenDecoder.h"

namespace tavik {

LivePenDecoder::LivePenDecoder(const PenInterface& pen, TabletEventQueue& queue, const RawReportHookSlot& hook,
    DecoderSink* sink, PenAxesSlot& axes)
    : decoder_(pen.map, pen.numbered)
    , numbered_(pen.numbered)
    , queue_(queue)
    , hook_(hook)
    , sink_(sink)
    , axes_(axes)
{
}

void LivePenDecoder::Decode(std::span<std::uint8_t> report, std::int64_t stampUs)
{
    hook_.Call(report.data(), static_cast<std::int32_t>(report.size()), stampUs);
    // The descriptor's offsets of an unnumbered report start after that 0.
    const auto fields = numbered_ || report.empty() ? report : report.subspan(1);
    // decoded_ is reused between calls; Decode resets its count first.
    decoder_.Decode(fields, decoded_);
    for (std::size_t i = 0; i < decoded_.count; ++i) {
        const DecodedEvent& d = decoded_.events[i];
        queue_.Push(d.event, stampUs);
        // Key and wheel events carry default axes, so storing them would wipe the pen's.
        if (d.event.kind != Pen)
            continue;
        axes_.Store(d.axes);
        if (sink_ != nullptr)
            sink_->OnPenQueued(d.event);
    }
}

} // namespace tavik
