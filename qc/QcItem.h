#pragma once
// One checklist item's state: its name, its result so far, and the figures behind it.

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

enum class ItemStatus { Pending, Pass, Fail };

std::string_view ItemStatusName(ItemStatus status); // "pending", "pass", "fail"
ItemStatus ItemStatusFromName(const std::string& name); // anything unknown is pending

struct ItemResult {
    std::string item;
    ItemStatus status = ItemStatus::Pending;
    std::string measured;
    std::string expected;

    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

// The unit's verdict from its items: fail as soon as one fails, pass once all pass.
ItemStatus VerdictOf(const std::vector<ItemResult>& items);

} // namespace tavik
