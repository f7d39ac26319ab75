#pragma once
// A simulated operator working a unit through the measuring steps: the pen stood still in
// its holder, held still in hover, drawn along a ruler, laid on the spacer, loaded with each
// weight of the set in turn and drawn at a steady weight. The pen behaves as its SimPen says,
// so a good unit and one bad at any one figure can each be made on demand.

#include "link/platform/sim/SimScript.h"

#include <cstddef>
#include <vector>

namespace tavik {

// What the standards-based pen's eraser end reports when the pen is turned over.
enum class SimEraser {
    Good, // invert while it nears the surface, then the eraser touching
    Dead, // nothing of its own: it reports as the tip does
    NoInvert, // the eraser touching, with no invert before it
};

// How the simulated pen behaves physically. The default is a good unit.
struct SimPen {
    double widthMm = 254; // the active area that SimGeometry's counts span
    double heightMm = 152.4;
    double noiseMm = 0.03; // position noise while held still (each axis, ±)
    double bowMm = 0; // a ruler stroke comes out bowed by this much at its middle
    bool logCurve = true; // pressure follows log(weight), else weight
    double activationG = 8; // the tip switches on from this weight
    double hoverMm = 12; // in range up to this height
    int ghosts = 0; // far-off reports thrown into the demonstration strokes
    int duplicates = 0; // reports repeated in the ruler stroke
    int backwards = 0; // reports stepping back in the ruler stroke
    int targets = 0; // accuracy targets the operator taps, as at a pen display (0: none)
    double tapMm = 0.1; // how far from its target's centre a tap lands
    SimEraser eraser = SimEraser::Good;

    // Pressure (0..maxPressure) under a weight in grams, 0 below the activation weight.
    int PressureAt(double grams, int maxPressure) const;
    bool operator==(const SimPen&) const = default;
};

// The operator's steps at `reportsPerSecond`, then nothing else: the caller appends the
// demonstration script. Weights are those of the default measuring steps; the targets, when
// the pen has any, are tapped last, the pen's area taken for the screen (a pen display's).
std::vector<SimReport> BuildGuidedScript(
    const SimGeometry& geometry, const SimPen& pen, int reportsPerSecond, std::size_t length);

// `count` pen reports of the script, spread over its strokes, moved far from where the pen is.
void AddGhostReports(std::vector<SimReport>& script, int count, const SimGeometry& geometry);

} // namespace tavik
