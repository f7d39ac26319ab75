#include "link/keypad/KeypadReader.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavik {

int KeypadKeyFromReport(std::span<const std::uint8_t> report)
{
    if (report.size() < 3)
        return kKeypadNoChange;
    if (report[2] != 1)
        return kKeypadRelease;
    for (std::size_t i = 3; i < report.size(); ++i)
        if (report[i] == 1)
            return static_cast<int>(i);
    return kKeypadNoChange;
}

void RunKeypadReader(const KeypadReaderParams& p)
{
    std::vector<std::uint8_t> buffer(p.inputLength);
    const auto bound = std::chrono::milliseconds(p.readBoundMs);
    while (p.control->stopFlag.load() == 0) {
        std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });
        const auto started = std::chrono::steady_clock::now();
        const ReadResult r = p.device->Read(buffer, p.readBoundMs);
        switch (r.status) {
        case IoStatus::Ok:
            // A short report is not a keypad report; ignore it.
            if (r.length == p.inputLength) {
                const int key = KeypadKeyFromReport(buffer);
                if (key != kKeypadNoChange)
                    p.onKey(key);
            }
            break;
        case IoStatus::TimedOut:
            p.device->CancelIo();
            break;
        case IoStatus::Failed: {
            // A read that fails at once (the keypad is going away) waits out the
            // rest of its bound so the loop does not spin until it is closed.
            const auto spent = std::chrono::steady_clock::now() - started;
            if (spent < bound)
                p.control->wake.Wait(
                    std::chrono::duration_cast<std::chrono::milliseconds>(bound - spent), &p.control->stopFlag);
            break;
        }
        case IoStatus::Cancelled:
            break;
        }
    }
}

} // namespace tavik
