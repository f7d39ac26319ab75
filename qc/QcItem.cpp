/*
 * Converts item states to and from their text names and folds a unit's items into one verdict. The
 * two name functions must stay in step, since a name missing from the reader comes back as
 * pending.
 */
#include "qc/QcItem.h"

namespace tavik {

std::string_view ItemStatusName(ItemStatus status)
{
    switch (status) {
    case ItemStatus::Pass:
        return "pass";
    case ItemStatus::Fail:
        return "fail";
    case ItemStatus::NotReached:
        return "not reached";
    case ItemStatus::Incomplete:
        return "incomplete";
    case ItemStatus::Pending:
        break;
    }
    return "pending";
}

ItemStatus ItemStatusFromName(const std::string& name)
{
    // Matching is exact, including case: "Pass" is read as pending.
    if (name == "pass")
        return ItemStatus::Pass;
    if (name == "fail")
        return ItemStatus::Fail;
    if (name == "not reached")
        return ItemStatus::NotReached;
    if (name == "incomplete")
        return ItemStatus::Incomplete;
    return ItemStatus::Pending;
}

bool ItemFailed(ItemStatus status)
{
    return status == ItemStatus::Fail || status == ItemStatus::NotReached;
}

ItemStatus VerdictOf(const std::vector<ItemResult>& items)
{
    // An empty list starts as pending, so a unit without items cannot pass.
    bool pending = items.empty();
    bool incomplete = false;
    for (const ItemResult& r : items) {
        if (ItemFailed(r.status))
            return ItemStatus::Fail;
        pending = pending || r.status == ItemStatus::Pending;
        incomplete = incomplete || r.status == ItemStatus::Incomplete;
    }
    // Pending outranks incomplete: pass, incomplete, pending gives pending, because a later
    // failure could still decide the unit.
    if (pending)
        return ItemStatus::Pending;
    return incomplete ? ItemStatus::Incomplete : ItemStatus::Pass;
}

} // namespace tavik
