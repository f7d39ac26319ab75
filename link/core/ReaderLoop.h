#pragma once
// The reader thread's loop: one bounded read at a time, every report decoded.

#include "link/core/InputReportDecoder.h"
#include "link/core/ManualResetEvent.h"
#include "link/core/ReportArrivalObservers.h"
#include "link/platform/HidPlatform.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tavik {

// Stop control shared by the reader and whoever stops it.
struct ReaderControl {
    std::atomic<int> stopFlag { 0 };
    ManualResetEvent wake; // ends the reader's back-off wait after a failed read

    void RequestStop()
    {
        stopFlag.store(1);
        wake.WakeWaiters();
    }
};

struct ReaderLoopParams {
    std::shared_ptr<HidDevice> device;
    std::size_t inputLength = 0; // the device's input report length
    ReaderControl* control = nullptr;
    InputReportDecoder* decoder = nullptr;
    // Told of every decoded report, after its events were queued; may be null.
    const ReportArrivalObservers* arrivals = nullptr;
    // Whether the device is still the open one; the loop ends when it is not.
    std::function<bool()> deviceOpen;
    int readBoundMs = 500;
};

// Returns -1 when the device is (or becomes) closed, 0 after a stop.
int RunReaderLoop(const ReaderLoopParams& params);

} // namespace tavik
