/*
 * Converts a QC profile to and from JSON text and loads one from disk. LoadProfile checks what the
 * path is before opening it, then passes the text to ProfileFromJson, which parses it, reads the
 * fields through small typed helpers, checks their ranges and hands the optional measuring section
 * to MeasureFromJson. ProfileToJson and MeasureToJson write the same layout back, so a field added
 * on one side needs its match on the other. Failures return false with a message in the error
 * argument, and the first problem found ends the reading.
 */
#include "qc/ProfileFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace tavik {

namespace {

using Json = nlohmann::ordered_json;

// Reads one optional field; a present field of the wrong type is an error.
template <typename T> bool Read(const Json& obj, const char* key, T& out, const std::string& where, std::string& error)
{
    auto it = obj.find(key);
    // Null counts as left out. In both cases out keeps what it held, so the default set by the
    // caller's struct stands.
    if (it == obj.end() || it->is_null())
        return true;
    try {
        out = it->template get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        error = "profile: \"" + where + key + "\" has the wrong type";
        return false;
    }
}

// Overload resolution prefers this plain function to the template for an optional<double>. It
// reads into a plain double, so the inner call goes to the template, and sets out only when a
// number was there. A bound of 0 thus stays distinct from no bound.
bool Read(const Json& obj, const char* key, std::optional<double>& out, const std::string& where, std::string& error)
{
    double value = 0;
    if (!obj.contains(key) || obj.at(key).is_null())
        return true;
    if (!Read(obj, key, value, where, error))
        return false;
    out = value;
    return true;
}

// Hands back a pointer into root, not a copy, so root must outlive it. An absent object is a
// success with out null, and callers must test the pointer before using it.
bool ReadObject(const Json& root, const char* key, const Json*& out, std::string& error)
{
    out = nullptr;
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return true;
    if (!it->is_object()) {
        error = std::string("profile: \"") + key + "\" must be an object";
        return false;
    }
    out = &*it;
    return true;
}

} // namespace

namespace {

constexpr const char* kAny = "any";

// An empty string or a 0 stands in memory for a field that is not judged. Writing it as "any"
// keeps the file acceptable to ReadStated, which refuses a missing field.
Json AnyOr(const std::string& v)
{
    return v.empty() ? Json(kAny) : Json(v);
}

Json AnyOr(std::int32_t v)
{
    return v == 0 ? Json(kAny) : Json(v);
}

// An identity field must be stated: a value, or "any" for a field the profile does not judge.
template <typename T> bool ReadStated(const Json& obj, const char* key, T& out, std::string& error)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        error = std::string("profile: \"identity.") + key + "\" is missing (write \"any\" if it does not matter)";
        return false;
    }
    // Tested before the typed read, because "any" is a string and would fail as a number. The
    // field becomes an empty string or 0, the same values AnyOr turns back into "any".
    if (it->is_string() && it->template get<std::string>() == kAny) {
        out = T {};
        return true;
    }
    try {
        out = it->template get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        error = std::string("profile: \"identity.") + key + "\" has the wrong type";
        return false;
    }
}

bool Required(const Json& root, const char* key, std::string& error)
{
    if (root.contains(key) && !root.at(key).is_null())
        return true;
    error = std::string("profile: \"") + key + "\" is missing; a profile states everything it judges";
    return false;
}

Json MeasureToJson(const MeasureSetup& m)
{
    Json steps = Json::array();
    // Weights are written one by one with their grams. A profile read with the "weights" shorthand
    // therefore comes back as separate {"weight": ...} entries, and "weightsG" is not written.
    for (const MeasureStep& step : m.steps) {
        if (step.kind == StepKind::Weight)
            steps.push_back({ { "weight", step.weightG } });
        else
            steps.push_back(std::string(StepName(step.kind)));
    }
    Json limits = Json::object();
    // A bound that is not set is left out rather than written as 0, which would read back as a
    // real bound. A limit with no bounds is kept as an empty object, so its name survives the
    // round trip.
    for (const auto& [name, limit] : m.limits) {
        Json l = Json::object();
        if (limit.lower)
            l["lower"] = *limit.lower;
        if (limit.upper)
            l["upper"] = *limit.upper;
        if (limit.marginal)
            l["marginal"] = *limit.marginal;
        limits[name] = l;
    }
    Json j = { { "steps", steps }, { "spacerMm", m.spacerMm }, { "activationG", m.activationG },
        { "logCurve", m.logCurve }, { "maxJumpMm", m.maxJumpMm }, { "targets", m.targets },
        { "targetsWithin", m.targetsWithin }, { "limits", limits }, { "leftOut", m.leftOut }, { "golden", m.golden } };
    // An unknown size must be left out: the reader refuses a width or height that is not above 0,
    // so writing [0, 0] would make a file that cannot be loaded.
    if (m.widthMm > 0)
        j["sizeMm"] = { m.widthMm, m.heightMm };
    if (m.screenWidthMm > 0)
        j["screenMm"] = { m.screenWidthMm, m.screenHeightMm };
    return j;
}

// "steps" lists step names in order; a weight is {"weight": grams}, and "weights" stands for
// one weight step per entry of "weightsG" (default 20, 50, 100, 150, 250).
bool MeasureFromJson(const Json& j, MeasureSetup& m, std::string& error)
{
    // The argument starts inside the quoted field name and closes the quote itself: fail("steps\"
    // must be a list") gives profile: "measure.steps" must be a list.
    auto fail = [&](const std::string& what) {
        error = "profile: \"measure." + what;
        return false;
    };
    std::vector<double> size;
    std::vector<double> screen;
    std::vector<double> weights = { 20, 50, 100, 150, 250 };
    // The chain stops at the first bad field, whose message is already in error. "weightsG" has to
    // be read before the steps are walked, since "weights" expands from it.
    if (!Read(j, "sizeMm", size, "measure.", error) || !Read(j, "spacerMm", m.spacerMm, "measure.", error)
        || !Read(j, "activationG", m.activationG, "measure.", error)
        || !Read(j, "logCurve", m.logCurve, "measure.", error) || !Read(j, "maxJumpMm", m.maxJumpMm, "measure.", error)
        || !Read(j, "weightsG", weights, "measure.", error) || !Read(j, "leftOut", m.leftOut, "measure.", error)
        || !Read(j, "golden", m.golden, "measure.", error) || !Read(j, "targets", m.targets, "measure.", error)
        || !Read(j, "targetsWithin", m.targetsWithin, "measure.", error)
        || !Read(j, "screenMm", screen, "measure.", error))
        return false;
    // Left out, the size comes from the unit's report descriptor when its units give one.
    if (!size.empty()) {
        if (size.size() != 2 || !(size[0] > 0) || !(size[1] > 0))
            return fail("sizeMm\" must be the active area's width and height in millimetres, e.g. [216.0, 135.0]");
        m.widthMm = size[0];
        m.heightMm = size[1];
    }
    // These checks cover defaults as well as values from the file, so the defaults in MeasureSetup
    // must satisfy them too.
    if (!(m.maxJumpMm > 0) || !(m.activationG > 0) || !(m.spacerMm > 0))
        return fail("maxJumpMm\", \"activationG\" and \"spacerMm\" must be more than 0");
    // The second bound depends on the first. A file that sets "targets" to 3 and "targetsWithin"
    // to 4 is refused, and so is one that states only "targets" if the default for "targetsWithin"
    // is larger.
    if (m.targets < 1 || m.targets > 64 || m.targetsWithin < 1 || m.targetsWithin > m.targets)
        return fail("targets\" must be from 1 to 64, and \"targetsWithin\" from 1 to \"targets\"");
    if (!screen.empty()) {
        if (screen.size() != 2 || !(screen[0] > 0) || !(screen[1] > 0))
            return fail("screenMm\" must be the screen's width and height in millimetres, e.g. [344.0, 194.0]");
        m.screenWidthMm = screen[0];
        m.screenHeightMm = screen[1];
    }
    auto steps = j.find("steps");
    // Missing or null takes the default sequence, whereas an empty list adds no steps.
    if (steps == j.end() || steps->is_null()) {
        m.steps = DefaultSteps();
    } else if (!steps->is_array()) {
        return fail("steps\" must be a list");
    } else {
        for (const Json& step : *steps) {
            if (step.is_object() && step.contains("weight") && step["weight"].is_number()
                && step["weight"].get<double>() > 0) {
                m.steps.push_back({ StepKind::Weight, step["weight"].get<double>() });
            } else if (step.is_string() && step.get<std::string>() == "weights") {
                // One entry may grow into several steps: with the default weights this adds five,
                // from 20 g to 250 g, at this place in the order.
                for (double g : weights)
                    m.steps.push_back({ StepKind::Weight, g });
            } else if (auto kind = step.is_string() ? StepFromName(step.get<std::string>()) : std::nullopt;
                       kind && *kind != StepKind::Weight) {
                // A weight step given by name alone is kept out of this branch, since it would
                // carry no grams, and ends in the error below.
                m.steps.push_back({ *kind, 0 });
            } else {
                return fail("steps\" holds " + step.dump()
                    + "; steps are still-contact, still-hover, line, hover-range, weights, {\"weight\": grams}, "
                      "steady-stroke, targets, eraser");
            }
        }
    }
    auto limits = j.find("limits");
    if (limits != j.end() && !limits->is_null()) {
        // Without this check a list would pass its positions to the loop as measurement names.
        if (!limits->is_object())
            return fail("limits\" must be an object of measurement names");
        for (const auto& [name, l] : limits->items()) {
            MeasureLimit limit;
            if (!l.is_object())
                return fail("limits." + name + "\" must be an object with lower, upper or marginal");
            const std::string where = "measure.limits." + name + ".";
            if (!Read(l, "lower", limit.lower, where, error) || !Read(l, "upper", limit.upper, where, error)
                || !Read(l, "marginal", limit.marginal, where, error))
                return false;
            m.limits[name] = limit;
        }
    }
    return true;
}

} // namespace

std::string ProfileToJson(const QcProfile& p)
{
    const QcThresholds& t = p.thresholds;
    Json j;
    j["name"] = p.name;
    // "leftOut" here belongs to the learning run and is written only together with the verdict.
    // The measuring section has its own field of that name.
    if (!p.learnedFromVerdict.empty())
        j["learnedFrom"] = { { "verdict", p.learnedFromVerdict }, { "leftOut", p.leftOut } };
    j["identity"] = { { "vendorId", AnyOr(p.identity.vendorId) }, { "productId", AnyOr(p.identity.productId) },
        { "productName", AnyOr(p.identity.productName) }, { "firmware", AnyOr(p.identity.firmware) },
        { "maxX", AnyOr(p.identity.maxX) }, { "maxY", AnyOr(p.identity.maxY) },
        { "maxPressure", AnyOr(p.identity.maxPressure) } };
    j["serialPattern"] = p.serialPattern;
    j["maxAttempts"] = p.maxAttempts;
    j["unitTimeLimitS"] = p.unitTimeLimitS;
    j["keys"] = p.keys;
    j["wheel"] = p.wheel;
    j["barrel"] = p.barrel;
    j["hoverRate"] = p.hoverRate;
    j["contactRate"] = p.contactRate;
    j["medianIntervalUs"] = p.medianIntervalUs;
    // These stay plain numbers, 0 included, while the identity fields of the same names turn 0
    // into "any".
    j["seen"] = { { "maxX", p.seenMaxX }, { "maxY", p.seenMaxY }, { "maxPressure", p.seenMaxPressure } };
    j["thresholds"] = { { "cornerFraction", t.cornerFraction }, { "pressureFraction", t.pressureFraction },
        { "rateFraction", t.rateFraction }, { "gapFactor", t.gapFactor }, { "spacingFraction", t.spacingFraction },
        { "minIntervals", t.minIntervals } };
    if (p.measure.Enabled())
        j["measure"] = MeasureToJson(p.measure);
    return j.dump(2) + "\n";
}

bool ProfileFromJson(const std::string& text, QcProfile& profile, std::string& error)
{
    // The last argument turns exceptions off: bad text yields a discarded value, which the next
    // check reports.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "profile: not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        error = "profile: the document must be a JSON object";
        return false;
    }
    // Checked before any field is read, so that id cannot be null when the identity is read
    // further down. The remaining keys may be left out and keep the defaults of QcProfile.
    for (const char* key : { "identity", "keys", "wheel", "barrel" }) {
        if (!Required(root, key, error))
            return false;
    }
    // Everything is read into this local profile, and the caller's one is replaced only after the
    // last check. A failed load leaves it as it was.
    QcProfile p;
    const Json* id = nullptr;
    const Json* th = nullptr;
    const Json* seen = nullptr;
    const Json* learned = nullptr;
    if (!Read(root, "name", p.name, "", error) || !ReadObject(root, "identity", id, error)
        || !Read(root, "serialPattern", p.serialPattern, "", error)
        || !Read(root, "maxAttempts", p.maxAttempts, "", error)
        || !Read(root, "unitTimeLimitS", p.unitTimeLimitS, "", error) || !Read(root, "keys", p.keys, "", error)
        || !Read(root, "wheel", p.wheel, "", error) || !Read(root, "barrel", p.barrel, "", error)
        || !Read(root, "hoverRate", p.hoverRate, "", error) || !Read(root, "contactRate", p.contactRate, "", error)
        || !Read(root, "medianIntervalUs", p.medianIntervalUs, "", error) || !ReadObject(root, "thresholds", th, error)
        || !ReadObject(root, "seen", seen, error) || !ReadObject(root, "learnedFrom", learned, error))
        return false;
    if (seen
        && (!Read(*seen, "maxX", p.seenMaxX, "seen.", error) || !Read(*seen, "maxY", p.seenMaxY, "seen.", error)
            || !Read(*seen, "maxPressure", p.seenMaxPressure, "seen.", error)))
        return false;
    if (learned
        && (!Read(*learned, "verdict", p.learnedFromVerdict, "learnedFrom.", error)
            || !Read(*learned, "leftOut", p.leftOut, "learnedFrom.", error)))
        return false;
    // The lists are checked entry by entry, and an empty list passes.
    for (int k : p.keys) {
        if (k < 1 || k > 32) {
            error = "profile: \"keys\" holds " + std::to_string(k) + "; express keys are numbered 1 to 32";
            return false;
        }
    }
    for (int b : p.barrel) {
        if (b < 1 || b > 3) {
            error = "profile: \"barrel\" holds " + std::to_string(b) + "; barrel buttons are numbered 1 to 3";
            return false;
        }
    }
    if (p.maxAttempts < 0 || p.unitTimeLimitS <= 0) {
        error = "profile: \"maxAttempts\" must be 0 or more and \"unitTimeLimitS\" more than 0";
        return false;
    }
    // The pattern is compiled only to see whether std::regex accepts it, and the result is
    // dropped. A bad pattern thus stops the load with a message instead of throwing where it is
    // first used. An empty pattern skips the test.
    if (!p.serialPattern.empty()) {
        try {
            std::regex check(p.serialPattern);
        } catch (const std::regex_error&) {
            error = "profile: \"serialPattern\" is not a valid regular expression";
            return false;
        }
    }
    UnitIdentity& u = p.identity;
    if (!ReadStated(*id, "vendorId", u.vendorId, error) || !ReadStated(*id, "productId", u.productId, error)
        || !ReadStated(*id, "productName", u.productName, error) || !ReadStated(*id, "firmware", u.firmware, error)
        || !ReadStated(*id, "maxX", u.maxX, error) || !ReadStated(*id, "maxY", u.maxY, error)
        || !ReadStated(*id, "maxPressure", u.maxPressure, error))
        return false;
    // From here on the ids are in the form NormalizeHexId gives, so whatever they are compared
    // with needs the same form. An "any" has already become an empty string and passes through as
    // well.
    u.vendorId = NormalizeHexId(u.vendorId);
    u.productId = NormalizeHexId(u.productId);
    if (th) {
        QcThresholds& t = p.thresholds;
        if (!Read(*th, "cornerFraction", t.cornerFraction, "thresholds.", error)
            || !Read(*th, "pressureFraction", t.pressureFraction, "thresholds.", error)
            || !Read(*th, "rateFraction", t.rateFraction, "thresholds.", error)
            || !Read(*th, "gapFactor", t.gapFactor, "thresholds.", error)
            || !Read(*th, "spacingFraction", t.spacingFraction, "thresholds.", error)
            || !Read(*th, "minIntervals", t.minIntervals, "thresholds.", error))
            return false;
        // The ends of the ranges differ: a cornerFraction of 0.5 is refused, while
        // pressureFraction and spacingFraction may be exactly 1. A gapFactor must be above 1, and
        // rateFraction has no upper bound. Thresholds the file leaves out are checked at their
        // defaults.
        if (t.cornerFraction <= 0 || t.cornerFraction >= 0.5 || t.pressureFraction <= 0 || t.pressureFraction > 1
            || t.rateFraction <= 0 || t.gapFactor <= 1 || t.spacingFraction <= 0 || t.spacingFraction > 1
            || t.minIntervals < 1) {
            error = "profile: a threshold is out of range";
            return false;
        }
    }
    const Json* measure = nullptr;
    // A profile without "measure" leaves the pointer null, skips the parser and keeps the setup as
    // constructed.
    if (!ReadObject(root, "measure", measure, error) || (measure && !MeasureFromJson(*measure, p.measure, error)))
        return false;
    profile = std::move(p);
    return true;
}

bool LoadProfile(const std::string& path, QcProfile& profile, std::string& error)
{
    // A profile is a small document: a folder, a device or a recording given by mistake is
    // named as such rather than read whole and reported as bad JSON.
    constexpr std::uintmax_t kMaxBytes = 1 << 20;
    // The error_code forms of the filesystem calls report failure through ec instead of throwing,
    // so a bad path ends in the message below. status() follows symbolic links, so a link to a
    // regular file is accepted.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot open profile " + path;
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        // Never opened: reading a named pipe would wait for a writer forever.
        const char* what = std::filesystem::is_directory(status) ? "a folder"
            : std::filesystem::is_fifo(status)                   ? "a named pipe (FIFO)"
            : std::filesystem::is_socket(status)                 ? "a socket"
                                                                 : "a device";
        error = "profile " + path + " is " + what + ", not a profile file";
        return false;
    }
    // Must come after the regular-file check, as a size means little for other kinds. Exactly
    // 1048576 bytes still passes. When the size cannot be read, file_size returns the largest
    // value of its type, so that case is refused here too.
    if (std::filesystem::file_size(path, ec) > kMaxBytes) {
        error = "profile " + path + " is too large to be a profile (over 1 MiB)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open profile " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Looks at the input stream only. An empty file sets the fail bit on text instead, goes on to
    // the parser as an empty string and is reported as invalid JSON.
    if (in.bad()) {
        error = "cannot read profile " + path;
        return false;
    }
    if (!ProfileFromJson(text.str(), profile, error)) {
        // The parser does not know the file, so the path is put in front: line.json: profile: not
        // valid JSON.
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tavik
