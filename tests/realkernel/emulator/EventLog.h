#pragma once
// The emulator's account of what the host did, one line per event on standard
// output, so a test can wait for "configured", "started 2", "string 200 refused".

#include <cstdio>
#include <mutex>
#include <string>

namespace tavik::emulator {

class EventLog {
public:
    void Line(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

} // namespace tavik::emulator
