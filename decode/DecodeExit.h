#pragma once
// How a tavik-decode run ends: the exit status and the message that says why.

#include "decode/LineReader.h"

namespace tavik {

// Flushes standard output and gives `status`, or 1 with a message when the
// output could not be written.
int FinishOutput(int status);

// Says why reading stopped at line `lineNumber` and gives the exit status:
// 2 for a line over the length cap, 1 for a failed read, 0 at the end.
int InputEndStatus(LineStatus status, const LineReader& in, long lineNumber);

} // namespace tavik
