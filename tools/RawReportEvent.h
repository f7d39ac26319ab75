#pragma once
// One raw report copied on the reader thread and delivered to the real-time
// data window on the GUI thread. The event owns the copy; Qt frees it after
// delivery, or with the receiver if it was never delivered.

#include <QEvent>

#include <cstdint>
#include <vector>

namespace tavik {

inline constexpr int UM_RAW_REPORT = 0x2766;  // the window's own message number

class RawReportEvent final : public QEvent {
public:
    RawReportEvent(const std::uint8_t* report, std::int32_t length)
        : QEvent(static_cast<QEvent::Type>(UM_RAW_REPORT)),
          bytes(report, report + (length > 0 ? length : 0))
    {
    }

    std::vector<std::uint8_t> bytes;
};

}  // namespace tavik
