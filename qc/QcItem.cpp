#include "qc/QcItem.h"

namespace tavik {

std::string_view ItemStatusName(ItemStatus status)
{
    switch (status) {
    case ItemStatus::Pass:
        return "pass";
    case ItemStatus::Fail:
        return "fail";
    case ItemStatus::Pending:
        break;
    }
    return "pending";
}

ItemStatus ItemStatusFromName(const std::string& name)
{
    if (name == "pass")
        return ItemStatus::Pass;
    if (name == "fail")
        return ItemStatus::Fail;
    return ItemStatus::Pending;
}

ItemStatus VerdictOf(const std::vector<ItemResult>& items)
{
    bool allPass = !items.empty();
    for (const ItemResult& r : items) {
        if (r.status == ItemStatus::Fail)
            return ItemStatus::Fail;
        if (r.status != ItemStatus::Pass)
            allPass = false;
    }
    return allPass ? ItemStatus::Pass : ItemStatus::Pending;
}

} // namespace tavik
