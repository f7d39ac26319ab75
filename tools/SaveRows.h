#pragma once
// Saving rows of the real-time data list to a new file (created anew or
// replaced) in one of the capture forms. Free of Qt, like the capture itself.

#include "tools/CaptureLine.h"
#include "tools/RawReportRow.h"

#include "link/recording/RecordingHeader.h"

#include <string>
#include <vector>

namespace tavik {

// The header line, then the rows' shown column texts in the text or CSV form
// (`format`). True only if the whole file was written.
bool SaveRowsAsText(
    const std::string& path, const std::vector<const RawReportRow*>& rows, int format, const ColumnShown& shown);

// `source`'s header, then each row's report with its read stamp. True only if
// the whole file was written.
bool SaveRowsAsRecording(
    const std::string& path, const std::vector<const RawReportRow*>& rows, const TabletRecordingSource& source);

} // namespace tavik
