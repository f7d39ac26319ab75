#pragma once
// One checklist item's state: its name, its result so far, and the figures behind it.

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// Pending: still being judged. NotReached: the unit ended before the item was decided (a
// failure: the operator could not make the unit show it). Incomplete: the station could not
// see what the unit did (host stalls hid it), so the unit is to be retested, not failed.
enum class ItemStatus { Pending, Pass, Fail, NotReached, Incomplete };

// "pending", "pass", "fail", "not reached", "incomplete"
std::string_view ItemStatusName(ItemStatus status);
ItemStatus ItemStatusFromName(const std::string& name); // anything unknown is pending

struct ItemResult {
    std::string item;
    ItemStatus status = ItemStatus::Pending;
    std::string measured;
    std::string expected;

    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

// Whether the item counts against the unit (failed, or never reached).
bool ItemFailed(ItemStatus status);

// The unit's verdict from its items: Fail as soon as one failed or was not reached, else
// Incomplete when one is, else Pass once all pass; Pending while any is undecided.
ItemStatus VerdictOf(const std::vector<ItemResult>& items);

} // namespace tavik
