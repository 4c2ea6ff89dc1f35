// Seeded randomness for the mesh generator, computed here from integers
// rather than with standard-library distributions, whose results differ from
// one library to the next: a seed always gives the same meshes.
#pragma once

#include <cstdint>

#include "geometry.h"

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Uniform in [0, 1).
    double Uniform();
    // Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Uniform in [lo - spread, lo + spread).
    double Around(double centre, double spread) { return Range(centre - spread, centre + spread); }
    int Below(int n) { return static_cast<int>(Uniform() * n); }

private:
    uint64_t state_;
};

// Smooth value noise in [-1, 1], one lattice cell per unit.
double ValueNoise(Vec3 p, uint32_t seed);
// Sum of `octaves` layers of value noise, each at twice the frequency and
// half the weight of the last; roughly in [-1, 1].
double FractalNoise(Vec3 p, uint32_t seed, int octaves);
