/*
 * Deterministic noise built only from integer hashing, so a seed gives the same numbers
 * everywhere. `Mix` scrambles 64-bit values. `Rng` runs it over a counter stream, and
 * `LatticeValue` runs it over integer grid points. `ValueNoise` blends the eight corners of the
 * unit cell around a point, and `FractalNoise` layers octaves of it.
 */
#include "noise.h"

#include <cmath>

namespace {

// SplitMix64's finaliser: a good 64-bit mixer.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The three coordinates are mixed in nested fashion, so each one disturbs the hash of the next;
// the seed enters innermost.
double LatticeValue(int64_t x, int64_t y, int64_t z, uint32_t seed) {
    uint64_t h = Mix(static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^
                     Mix(static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL ^
                         Mix(static_cast<uint64_t>(z) * 0x165667B19E3779F9ULL ^ seed)));
    // The top 53 bits fill a double's mantissa exactly and scale to [0, 2); subtracting 1 gives
    // [-1, 1).
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double Fade(double t) {
    // This is 6t^5 - 15t^4 + 10t^3: it maps 0 to 0 and 1 to 1 with flat slope and curvature at
    // both ends, so cell borders show no creases; 0.5 maps to 0.5.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

}  // namespace

double Rng::Uniform() {
    // Each call steps the counter, so the order of calls fixes the sequence.
    state_ += 0x9E3779B97F4A7C15ULL;
    return static_cast<double>(Mix(state_) >> 11) * (1.0 / 9007199254740992.0);
}

double ValueNoise(Vec3 p, uint32_t seed) {
    // Floor rather than truncation puts negative points in the cell below: -0.25 gives cell -1 and
    // fraction 0.75.
    double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy),
         iz = static_cast<int64_t>(fz);
    double tx = Fade(p.x - fx), ty = Fade(p.y - fy), tz = Fade(p.z - fz);
    double corner[2][2][2];
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy)
            for (int dz = 0; dz < 2; ++dz)
                corner[dx][dy][dz] = LatticeValue(ix + dx, iy + dy, iz + dz, seed);
    double x00 = Lerp(corner[0][0][0], corner[1][0][0], tx);
    double x10 = Lerp(corner[0][1][0], corner[1][1][0], tx);
    double x01 = Lerp(corner[0][0][1], corner[1][0][1], tx);
    double x11 = Lerp(corner[0][1][1], corner[1][1][1], tx);
    return Lerp(Lerp(x00, x10, ty), Lerp(x01, x11, ty), tz);
}

double FractalNoise(Vec3 p, uint32_t seed, int octaves) {
    double sum = 0.0, weight = 0.5, total = 0.0;
    for (int octave = 0; octave < octaves; ++octave) {
        // Octave k uses seed + 7919k, wrapping in uint32, so the layers differ rather than repeat
        // one pattern.
        sum += weight * ValueNoise(p, seed + 7919u * static_cast<uint32_t>(octave));
        total += weight;
        p = p * 2.0;
        weight *= 0.5;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the result within one layer's
    // range.
    return sum / total;
}
