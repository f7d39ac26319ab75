#pragma once
// tavik-decode's descriptor commands. Each returns the exit status: 0, 1 when
// a file cannot be read, 2 when it holds no well-formed descriptor or a line
// is not hex.

#include "decode/LineReader.h"

namespace tavik {

// `--describe FILE`: the role fields of a report descriptor, one JSON object per line.
int RunDescribe(const char* file);

// `--descriptor FILE [REPORTS]`: decodes report lines (as tavik-decode reads
// them) with the digitizer described in FILE, one JSON object per event.
int RunDescriptorDecode(const char* descriptorFile, LineReader& reports, long length = 0);

} // namespace tavik
