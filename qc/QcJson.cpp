#include "qc/QcJson.h"

namespace tavik {

QcJson ItemResultsToJson(const std::vector<ItemResult>& items)
{
    QcJson list = QcJson::array();
    for (const ItemResult& i : items)
        list.push_back({ { "item", i.item }, { "result", std::string(ItemStatusName(i.status)) },
            { "measured", i.measured }, { "expected", i.expected } });
    return list;
}

std::string DumpJsonLine(const QcJson& json)
{
    return json.dump(-1, ' ', false, QcJson::error_handler_t::replace);
}

} // namespace tavik
