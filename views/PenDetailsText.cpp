/*
 * Builds one or two lines of text from a pen's ranges and its latest axes. Tilt formats a single
 * reading, and FormatPenDetails joins the pieces, leaving out size, tilt or eraser where the pen
 * has none.
 */
#include "views/PenDetailsText.h"

#include <cmath>
#include <cstdio>

namespace tavik {

namespace {

std::string Tilt(const std::optional<RoleField>& field, std::int32_t value)
{
    char text[32];
    // Adding 0.0 turns a negative zero into plain zero: a tilt of -0.3 rounds to -0.0 and would
    // otherwise print as "-0°".
    if (field && field->hasPhysical)
        std::snprintf(text, sizeof text, "%.0f°", std::round(PhysicalValue(*field, value)) + 0.0);
    else
        std::snprintf(text, sizeof text, "%d", value);
    return text;
}

} // namespace

std::string FormatPenDetails(const PenInterface& pen, const std::optional<PenAxes>& axes)
{
    char text[96];
    std::snprintf(text, sizeof text, "Max X %d · Max Y %d", pen.maxX, pen.maxY);
    std::string line = text;
    if (pen.hasSize) {
        std::snprintf(text, sizeof text, " · %.1f × %.1f mm", pen.widthMm, pen.heightMm);
        line += text;
    }
    std::string second;
    if (pen.tiltX || pen.tiltY) {
        second = "Tilt";
        if (!axes) {
            second += " –";
        } else {
            if (pen.tiltX)
                second += " X " + Tilt(pen.tiltX, axes->tiltX);
            if (pen.tiltY)
                second += " Y " + Tilt(pen.tiltY, axes->tiltY);
        }
    }
    if (pen.hasEraser) {
        if (!second.empty())
            second += " · ";
        // Without a report the eraser counts as off, whereas tilt shows a dash.
        second += axes && axes->eraser ? "Eraser on" : "Eraser off";
    }
    return second.empty() ? line : line + "\n" + second;
}

} // namespace tavik
