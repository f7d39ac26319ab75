// Fuzzes the report decoder with any report length, through the same
// zero-padding the reader applies, and checks the events it queues.
#include "link/vendor/ReportDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavik;
    if (size < 1)
        return 0;
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    RawReportHookSlot hook;
    ReportDecoder decoder(queue, hook);

    // First byte: the interface's input length (0..255). Then reports, each
    // prefixed by the number of bytes the device delivered.
    const std::size_t inputLength = data[0];
    std::vector<std::uint8_t> buffer(inputLength);
    std::size_t i = 1;
    while (i < size) {
        const std::size_t announced = data[i++];
        const std::size_t delivered = std::min(announced, size - i);
        std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });
        std::copy_n(data + i, std::min(delivered, inputLength), buffer.begin());
        i += delivered;
        decoder.Decode(buffer);
        for (auto e = queue.Pop(); e.kind != 0; e = queue.Pop()) {
            const bool validKind = e.kind == Pen || e.kind == Key || e.kind == Wheel;
            const bool validPen = e.kind != Pen
                || (e.penState >= Hover && e.penState <= Leave && e.pressure <= 0x1FFF && e.penId >= 0 && e.penId <= 7
                    && e.penButtons <= 0xF);
            const bool validWheel = e.kind != Wheel || e.penId == 1 || e.penId == -1;
            if (!validKind || !validPen || !validWheel)
                std::abort();
        }
    }
    return 0;
}
