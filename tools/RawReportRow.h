#pragma once
// One row of the real-time data list: its three texts and the report's read
// stamp. Plain data, so the capture files can be written without Qt.

#include "tools/CaptureLine.h"

#include <cstdint>
#include <string>

namespace tavik {

struct RawReportRow {
    std::string number;
    std::string time;
    std::string data;
    std::int64_t stampUs = 0; // the read stamp, for saving the rows as a recording

    ColumnTexts Texts() const { return { number, time, data }; }
};

} // namespace tavik
