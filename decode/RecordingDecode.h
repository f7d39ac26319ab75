#pragma once
// tavik-decode's handling of recordings in the Linux HID recording format.

#include "decode/LineReader.h"

#include <string>

namespace tavik {

struct RecordingDecodeOptions {
    long length = 0; // pad or cut each report to this length; 0 keeps each as recorded
    bool stats = false; // print the report-timing figures instead of the events
};

// Reads the first line that is not blank into `line`, counting lines. Returns
// Line when one was found, otherwise how the input ended.
LineStatus ReadFirstMeaningfulLine(LineReader& in, std::string& line, long& lineNumber);

// Decodes a recording whose first meaningful line (`firstLine`, numbered
// `firstLineNumber`) has already been read. Prints one JSON object per event
// with "t" (seconds, from the "E:" line) and, when the recording holds
// several devices, "device". Returns the exit status: 0, or 2 after a
// malformed or overlong line (every report before it has been decoded and
// printed), or 1 when the input cannot be read or the output written.
// With `stats`, prints one JSON object of report-timing figures for the
// first device decoded (device 0 when none is) instead of the events.
int DecodeRecording(
    LineReader& in, const std::string& firstLine, long firstLineNumber, const RecordingDecodeOptions& options);

} // namespace tavik
