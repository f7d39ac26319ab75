#pragma once
// UM_RAW_REPORT: one raw report copied on the reader thread and delivered to the
// real-time data window on the GUI thread. The event owns the copy; Qt frees it
// after delivery, or with the receiver if it was never delivered.

#include "Messages.h"

#include <cstdint>
#include <vector>

namespace tavik {

class RawReportEvent final : public WindowMessage {
public:
    RawReportEvent(const std::uint8_t* report, std::int32_t length)
        : WindowMessage(UM_RAW_REPORT, 0, length)
        , bytes(report, report + (length > 0 ? length : 0))
    {
    }

    std::vector<std::uint8_t> bytes;
};

} // namespace tavik
