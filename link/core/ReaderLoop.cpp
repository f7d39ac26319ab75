#include "link/core/ReaderLoop.h"

#include "link/core/StampedEvent.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavik {

int RunReaderLoop(const ReaderLoopParams& p)
{
    auto stillOpen = [&] { return p.device && (!p.deviceOpen || p.deviceOpen()); };
    if (!stillOpen())
        return -1;

    std::vector<std::uint8_t> buffer(p.inputLength);
    while (p.control->stopFlag.load() == 0) {
        if (!stillOpen())
            return -1;
        // Cleared so that a short or empty completion never shows stale bytes.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });

        const auto started = std::chrono::steady_clock::now();
        const ReadResult r = p.device->Read(buffer, p.readBoundMs);
        switch (r.status) {
        case IoStatus::Ok:
            if (r.length > 0) {
                const std::int64_t stampUs = SteadyMicros();
                p.decoder->Decode(buffer, stampUs);
                if (p.arrivals)
                    p.arrivals->Notify({ stampUs, r.waiting, p.decoder->PenInRange() });
            }
            break;
        case IoStatus::TimedOut:
            if (stillOpen())
                p.device->CancelIo();
            break;
        case IoStatus::Failed: {
            // A read that fails at once (the tablet was unplugged) waits out the
            // rest of its bound, so the loop keeps its rhythm instead of spinning.
            const auto bound = std::chrono::milliseconds(p.readBoundMs);
            const auto spent
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            if (spent < bound)
                p.control->wake.Wait(bound - spent, &p.control->stopFlag);
            if (stillOpen())
                p.device->CancelIo();
            break;
        }
        case IoStatus::Cancelled:
            break;
        }
    }
    return 0;
}

} // namespace tavik
