/*
 * Parses a comma-separated fault list into SimFaults and rewrites a finished report script so that
 * it shows some of those faults. Parsing works on a copy that replaces the caller's value at the
 * end, so a rejected list changes nothing but the error text. The rewrite edits reports in place:
 * key, barrel and pressure bits first, then the wheel, then the ghosts, and the later steps read
 * bytes the earlier ones have changed. The stall, product id, rate and guided settings are parsed
 * here but not applied here.
 */
#include "link/platform/sim/SimFaults.h"

#include <algorithm>
#include <charconv>

namespace tavik {

namespace {

// Accepts the text only when the whole of it is one number within min..max, bounds included;
// "12x", an empty value and an overflow fail. On failure out keeps its old value.
bool ParseInt(std::string_view text, int base, long min, long max, long& out)
{
    // from_chars does not take a 0x prefix, so it is cut off first; bare digits work as well.
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Takes the wheel's steps one way out of the script, as the decoder reads the wheel byte
// of a key report: 0x40 and 0x80 open a detent cycle that a later byte completes with a
// step (which closes the cycle); 0x01/0x10 and 0x02/0x20/0xFF are single steps. A dead
// cycle is silenced from its opening byte on, so no half-open cycle is left behind to
// step later, in this pass of the script or the next.
void SilenceWheelSteps(std::vector<SimReport>& script, int deadStep)
{
    constexpr std::uint8_t kNoStep = 0x08; // neither opens a cycle nor steps
    std::uint8_t phase = 0;
    // Indices of the wheel reports since the cycle opened, kept because only the closing byte
    // tells which way the cycle stepped.
    std::vector<std::size_t> cycle;
    for (std::size_t i = 0; i < script.size(); ++i) {
        SimReport& r = script[i];
        // Reports with a key down are read as keys only.
        if (r.size() < 8 || r[0] != 0x02 || r[1] != 0xF0 || r[2] != 0 || r[3] != 0 || r[4] != 0)
            continue;
        const std::uint8_t w = r[7];
        if (w == 0x40 || w == 0x80)
            phase = w;
        if (phase != 0)
            cycle.push_back(i);
        // With deadStep +1, the bytes 0x40, 0xC0 make an up step, so both become 0x08; 0x40, 0x00
        // is a down step and stays as it is.
        int step = 0;
        if (phase == 0x40)
            step = w == 0x00 ? -1 : w == 0xC0 ? +1 : 0;
        else if (phase == 0x80)
            step = w == 0xC0 ? -1 : w == 0x00 ? +1 : 0;
        if (step != 0) {
            if (step == deadStep) {
                for (std::size_t j : cycle)
                    script[j][7] = kNoStep;
            }
            // Dead or not, the cycle is closed here, so the next step of this kind needs a new
            // opening byte.
            phase = 0;
            cycle.clear();
        }
        const int single = (w == 0x01 || w == 0x10) ? +1 : (w == 0x02 || w == 0x20 || w == 0xFF) ? -1 : 0;
        if (single != 0 && single == deadStep)
            r[7] = kNoStep;
    }
}

// Like ParseInt, needs the whole text to be one number and writes out only on success, which lets
// the caller pass a field directly.
bool ParseFigure(std::string_view text, double min, double max, double& out)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

bool ParseSimFaults(std::string_view text, SimFaults& faults, std::string& error)
{
    // Starts from what the caller already holds: lists such as deadKeys grow, while a single value
    // is overwritten, so the last of two rate entries wins.
    SimFaults f = faults;
    // Every entry counts, an empty one (",," or a trailing comma) too.
    for (bool more = true; more;) {
        // An empty text still yields one empty entry, which ends in the unknown-fault error.
        const std::size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        more = comma != std::string_view::npos;
        text = more ? text.substr(comma + 1) : std::string_view();
        // Without '=' the name is the whole entry and the value is empty, so "key-dead" alone
        // fails in ParseInt.
        const std::size_t eq = entry.find('=');
        const std::string_view name = entry.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
        long v = 0;
        const std::string quoted = "'" + std::string(entry) + "'";
        if (name == "key-dead") {
            if (!ParseInt(value, 10, 1, 8, v)) {
                error = "fault " + quoted + ": key-dead takes an express key from 1 to 8";
                return false;
            }
            f.deadKeys.push_back(static_cast<int>(v));
        } else if (name == "pressure-cap") {
            if (!ParseInt(value, 10, 0, 100, v)) {
                error = "fault " + quoted + ": pressure-cap takes a percentage from 0 to 100";
                return false;
            }
            f.pressureCapPercent = static_cast<int>(v);
        } else if (name == "stall-ms") {
            if (!ParseInt(value, 10, 1, 10000, v)) {
                error = "fault " + quoted + ": stall-ms takes milliseconds from 1 to 10000";
                return false;
            }
            f.stallMs = static_cast<int>(v);
        } else if (name == "product-id") {
            if (!ParseInt(value, 16, 1, 0xFFFF, v)) {
                error = "fault " + quoted + ": product-id takes four hex digits, e.g. 0x1234";
                return false;
            }
            f.productId = static_cast<std::uint16_t>(v);
        } else if (name == "rate") {
            if (!ParseInt(value, 10, 1, 8000, v)) {
                error = "fault " + quoted + ": rate takes reports per second from 1 to 8000";
                return false;
            }
            f.reportsPerSecond = static_cast<int>(v);
        } else if (name == "barrel-dead") {
            if (!ParseInt(value, 10, 1, 3, v)) {
                error = "fault " + quoted + ": barrel-dead takes a barrel button from 1 to 3";
                return false;
            }
            f.deadBarrels.push_back(static_cast<int>(v));
        } else if (name == "wheel-dead") {
            if (value != "up" && value != "down") {
                error = "fault " + quoted + ": wheel-dead takes the way the wheel never steps, up or down";
                return false;
            }
            f.deadWheelStep = value == "up" ? +1 : -1;
        } else if (name == "guided" && value.empty()) {
            // The name stands alone; "guided=1" misses this branch and ends as an unknown fault.
            f.guided = true;
        } else if (name == "noise-mm" || name == "bow-mm" || name == "activation-g" || name == "hover-mm"
            || name == "tap-mm") {
            double* field = name == "noise-mm" ? &f.pen.noiseMm
                : name == "bow-mm"             ? &f.pen.bowMm
                : name == "activation-g"       ? &f.pen.activationG
                : name == "tap-mm"             ? &f.pen.tapMm
                                               : &f.pen.hoverMm;
            if (!ParseFigure(value, 0, 1000, *field)) {
                error = "fault " + quoted + ": " + std::string(name) + " takes a number from 0 to 1000";
                return false;
            }
        } else if (name == "curve") {
            if (value != "log" && value != "linear") {
                error = "fault " + quoted + ": curve takes the pressure curve's shape, log or linear";
                return false;
            }
            f.pen.logCurve = value == "log";
        } else if (name == "eraser") {
            if (value != "dead" && value != "no-invert" && value != "good") {
                error = "fault " + quoted + ": eraser takes dead, no-invert or good";
                return false;
            }
            f.pen.eraser = value == "dead" ? SimEraser::Dead
                : value == "no-invert"     ? SimEraser::NoInvert
                                           : SimEraser::Good;
        } else if (name == "targets") {
            if (!ParseInt(value, 10, 0, 64, v)) {
                error = "fault " + quoted + ": targets takes a count from 0 to 64";
                return false;
            }
            f.pen.targets = static_cast<int>(v);
        } else if (name == "ghosts" || name == "duplicates" || name == "backwards") {
            if (!ParseInt(value, 10, 0, 20, v)) {
                error = "fault " + quoted + ": " + std::string(name) + " takes a count from 0 to 20";
                return false;
            }
            (name == "ghosts"              ? f.pen.ghosts
                    : name == "duplicates" ? f.pen.duplicates
                                           : f.pen.backwards)
                = static_cast<int>(v);
        } else {
            error = "unknown fault " + quoted
                + " (key-dead, pressure-cap, stall-ms, product-id, rate, barrel-dead, wheel-dead, guided, noise-mm,"
                  " bow-mm, curve, activation-g, hover-mm, ghosts, duplicates, backwards, targets, tap-mm, eraser)";
            return false;
        }
    }
    faults = std::move(f);
    return true;
}

std::vector<SimReport> ApplySimFaults(
    std::vector<SimReport> script, const SimFaults& faults, const SimGeometry& geometry)
{
    // Bit k - 1 stands for key k, so keys 3 and 8 give 0x84. Numbers must start at 1, as
    // ParseSimFaults ensures, since a shift by a negative count is undefined.
    std::uint32_t dead = 0;
    for (int k : faults.deadKeys)
        dead |= 1u << (k - 1);
    std::uint8_t deadBarrels = 0; // the pen status byte's bits 1..3
    // Button b sits at bit b, not b - 1, because bit 0 tells touch from hover: buttons 1 and 3
    // give 0x0A.
    for (int b : faults.deadBarrels)
        deadBarrels = static_cast<std::uint8_t>(deadBarrels | (1u << b));
    // Widened to long long so that the product cannot overflow an int. The division rounds down:
    // 70 percent of 8191 gives 5733.
    const int cap = static_cast<int>(static_cast<long long>(geometry.maxPressure) * faults.pressureCapPercent / 100);
    for (SimReport& r : script) {
        if (r.size() < 8 || r[0] != 0x02)
            continue;
        if (r[1] == 0xF0) { // express keys in bytes 2..4
            // Byte 2 takes the low eight bits of the mask, bytes 3 and 4 the next ones. The
            // parser's keys 1 to 8 all fall in byte 2.
            for (int i = 0; i < 3; ++i)
                r[2 + i] = static_cast<std::uint8_t>(r[2 + i] & ~(dead >> (8 * i)));
        } else if ((r[1] & 0xF0) == 0xA0) { // pen: pressure in the low 13 bits of bytes 6..7
            r[1] = static_cast<std::uint8_t>(r[1] & ~deadBarrels);
            const unsigned word = r[6] | (r[7] << 8);
            const int pressure = static_cast<int>(word & 0x1FFF);
            if (pressure > cap) {
                // Keeps the three bits above the pressure, which share byte 7 with it.
                const unsigned capped = (word & ~0x1FFFu) | static_cast<unsigned>(cap);
                r[6] = static_cast<std::uint8_t>(capped);
                r[7] = static_cast<std::uint8_t>(capped >> 8);
            }
        }
    }
    // Must follow the key clearing, because SilenceWheelSteps skips reports with a key down. A
    // report whose only pressed key is dead has become a wheel report by now, and its step has to
    // be silenced too.
    if (faults.deadWheelStep != 0)
        SilenceWheelSteps(script, faults.deadWheelStep);
    // Comes last so that a ghost copies the pressure after the cap.
    AddGhostReports(script, faults.pen.ghosts, geometry);
    return script;
}

} // namespace tavik
