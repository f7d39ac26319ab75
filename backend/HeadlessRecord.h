#pragma once
// tavik --record: records the tablet's reports to a file without a window,
// until the time is up, the tablet goes away, or SIGINT/SIGTERM arrives.

#include "link/platform/HidPlatform.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tavik {

struct HeadlessRecordOptions {
    std::string path;
    int seconds = 0; // 0: until a signal or until the tablet goes away
};

// Blocks SIGINT and SIGTERM in the calling thread, so that every thread
// started afterwards inherits the mask and the recorder alone takes them.
// Call it before any other thread exists.
void BlockStopSignals();

// Returns the exit status: 0 recorded, 1 no tablet or the file failed.
int RunHeadlessRecord(
    std::shared_ptr<HidPlatform> platform, const HeadlessRecordOptions& options, std::FILE* diagnostics);

} // namespace tavik
