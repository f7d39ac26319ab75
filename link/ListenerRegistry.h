#pragma once
// The two listener registries: decoded events and tablet presence changes.

#include "TabletEvent.h"

#include <cstdint>

namespace tavik {

// Connection change codes carried in ConnectionRecord::change.
struct ConnectionRecord {
    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
    std::int32_t change = 0;  // 1 = a matching tablet interface arrived, 0 = removed
};

// A listener returns non-zero to offer the event to the next listener too.
using DataListener = std::int32_t (*)(TabletEvent event);
using ConnectionListener = std::int32_t (*)(ConnectionRecord record);

}  // namespace tavik
