/*
 * Writes item results and measurements as JSON lists, and reads measurements back. Key order
 * follows insertion, because QcJson is the ordered JSON type.
 */
#include "qc/QcJson.h"

namespace tavik {

QcJson ItemResultsToJson(const std::vector<ItemResult>& items)
{
    // Starting from an explicit array makes an empty input come out as [] instead of null.
    QcJson list = QcJson::array();
    for (const ItemResult& i : items)
        list.push_back({ { "item", i.item }, { "result", std::string(ItemStatusName(i.status)) },
            { "measured", i.measured }, { "expected", i.expected } });
    return list;
}

QcJson MeasurementsToJson(const std::vector<Measurement>& measurements)
{
    QcJson list = QcJson::array();
    for (const Measurement& m : measurements) {
        QcJson j = { { "name", m.name }, { "value", m.value }, { "unit", m.unit } };
        if (m.lower)
            j["lower"] = *m.lower;
        if (m.upper)
            j["upper"] = *m.upper;
        if (m.marginal > 0)
            j["marginal"] = m.marginal;
        // The result is worked out from the measurement at writing time. MeasurementsFromJson does
        // not read it back, so editing it in the text has no effect there.
        j["result"] = std::string(MeasurementResultName(m.Result()));
        list.push_back(std::move(j));
    }
    return list;
}

std::vector<Measurement> MeasurementsFromJson(const nlohmann::json& list)
{
    std::vector<Measurement> out;
    if (!list.is_array())
        return out;
    for (const auto& j : list) {
        // The order of these tests matters: indexing a const object with an absent key is
        // undefined in this library, so contains must come before each lookup.
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("value")
            || !j["value"].is_number())
            continue;
        Measurement m;
        m.name = j["name"].get<std::string>();
        m.value = j["value"].get<double>();
        m.unit = j.value("unit", std::string());
        // A limit that is absent or not a number stays unset, and the measurement is still kept.
        if (j.contains("lower") && j["lower"].is_number())
            m.lower = j["lower"].get<double>();
        if (j.contains("upper") && j["upper"].is_number())
            m.upper = j["upper"].get<double>();
        if (j.contains("marginal") && j["marginal"].is_number())
            m.marginal = j["marginal"].get<double>();
        out.push_back(std::move(m));
    }
    return out;
}

std::string DumpJsonLine(const QcJson& json)
{
    // An indent of -1 selects the compact form. Line breaks inside strings are escaped, so they
    // cannot split the line.
    return json.dump(-1, ' ', false, QcJson::error_handler_t::replace);
}

} // namespace tavik
