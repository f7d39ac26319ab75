#pragma once
// A request to stop (Ctrl+C, a termination request) taken as data, so nothing
// runs inside a signal handler: SIGINT and SIGTERM through a signalfd on Linux
// (blocked beforehand by BlockStopSignals), the console's Ctrl+C, Ctrl+Break
// and close events on Windows.

namespace tavik {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Valid() const;
    // True when a stop was asked for, waiting at most waitMs for one.
    bool WaitFor(int waitMs);

private:
    int fd_ = -1; // Linux: the signalfd
};

} // namespace tavik
