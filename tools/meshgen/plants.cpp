/*
 * Builds leaf spines for `AddLeaf`. The spine is stepped out from the base along a direction that
 * droops and curls with progress u, then each point gets a side vector square to the spine,
 * twisted by `roll`, and an up vector. `SplitEvenly` separately hands out a remainder at random.
 */
#include "plants.h"

#include <algorithm>
#include <cmath>

std::vector<LeafPoint> ArchedSpine(const ArchedLeaf& leaf) {
    const int n = leaf.points;
    std::vector<Vec3> spine(n);
    std::vector<double> azimuths(n);
    spine[0] = leaf.base;
    for (int i = 1; i < n; ++i) {
        // Each step takes the angle at the middle of its segment. Needs points >= 2, since n - 1
        // divides.
        double u = (i - 0.5) / (n - 1);
        double elevation = leaf.elevation - leaf.droop * std::pow(u, leaf.droopPower);
        double azimuth = leaf.azimuth + leaf.curl * u;
        Vec3 direction{std::cos(elevation) * std::cos(azimuth),
                       std::cos(elevation) * std::sin(azimuth), std::sin(elevation)};
        // n - 1 steps of length / (n - 1) make the spine exactly `length` long.
        spine[i] = spine[i - 1] + direction * (leaf.length / (n - 1));
    }
    std::vector<LeafPoint> points(n);
    for (int i = 0; i < n; ++i) {
        double u = static_cast<double>(i) / (n - 1);
        // Central difference inside, one-sided at the ends.
        Vec3 tangent = Normalize(spine[std::min(i + 1, n - 1)] - spine[std::max(i - 1, 0)]);
        double azimuth = leaf.azimuth + leaf.curl * u;
        Vec3 side{-std::sin(azimuth), std::cos(azimuth), 0.0};
        // Keep the side square to the spine, then twist it about the spine.
        side = Normalize(side - tangent * Dot(side, tangent));
        side = Rotate(side, tangent, leaf.roll * u);
        points[i] = {spine[i], side, Normalize(Cross(tangent, side)), leaf.halfWidth(u)};
    }
    return points;
}

std::vector<int> SplitEvenly(int total, int parts, Rng& rng) {
    std::vector<int> values(parts, total / parts);
    int extra = total % parts;
    while (extra > 0) {
        int i = rng.Below(parts);
        // Only entries still at the base value are raised, so no two differ by more than one;
        // total 7 in 3 parts gives 2, 2, 3 in some order.
        if (values[i] == total / parts) {
            ++values[i];
            --extra;
        }
    }
    return values;
}
