// Leaves and blades that rise from a point and arch over, for the plants.
#pragma once

#include <functional>
#include <vector>

#include "geometry.h"
#include "noise.h"
#include "primitives.h"

struct ArchedLeaf {
    Vec3 base;
    double azimuth = 0.0;     // radians: the direction the leaf grows towards
    double elevation = 0.0;   // radians above the horizontal at the base
    double droop = 0.0;       // radians the spine bends down by the tip
    double droopPower = 1.5;  // how late the bend comes
    double curl = 0.0;        // radians the direction turns sideways by the tip
    double roll = 0.0;        // radians the leaf twists about its spine by the tip
    double length = 1.0;
    int points = 2;
    std::function<double(double u)> halfWidth;  // u: 0 at the base, 1 at the tip
};

// The spine points of an arched leaf, with their half-widths.
std::vector<LeafPoint> ArchedSpine(const ArchedLeaf& leaf);

// `total` split into `parts` whole numbers that differ by at most one, the
// larger ones placed at random.
std::vector<int> SplitEvenly(int total, int parts, Rng& rng);

// The side of plants that the camera and its light face: the front of the
// tank, a little from above.
inline Vec3 ViewerSide() {
    return Normalize(Vec3{0.0, -1.0, 0.4});
}
