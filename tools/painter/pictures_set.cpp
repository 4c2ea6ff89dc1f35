// The aquarium set's textures. Those the meshes repeat (stone, pebbles, wood,
// grass) tile seamlessly: noise is periodic over the picture and shapes that
// cross an edge go on at the opposite one. Leaves, the starfish and the chest
// are whole pictures, one per leaf, animal or face.
#include <algorithm>
#include <vector>

#include "paint.h"
#include "pictures.h"

namespace paint {

namespace {

// Palette lookup: t in 0..1 across evenly spaced colours.
Color Ramp(std::initializer_list<uint32_t> colours, float t) {
    std::vector<uint32_t> c(colours);
    t = Clamp01(t) * (c.size() - 1);
    size_t i = std::min(static_cast<size_t>(t), c.size() - 2);
    return Mix(Hex(c[i]), Hex(c[i + 1]), t - i);
}

// A height field filled by `height(x, y)`, then coloured by `color(x, y,
// height, light)`.
void PaintRelief(Canvas* c, float relief, const std::function<float(int, int)>& height,
                 const std::function<Color(int, int, float, float)>& color) {
    int w = c->width(), h = c->height();
    std::vector<float> heights(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) heights[static_cast<size_t>(y) * w + x] = height(x, y);
    }
    std::vector<float> light = ShadeHeights(heights, w, h, relief);
    c->Each([&](int x, int y, const Color&) {
        size_t i = static_cast<size_t>(y) * w + x;
        return color(x, y, heights[i], light[i]);
    });
}

// Stone: broken, angular faces on irregular blocks, lumps, cracks along some
// of the block edges and grain. Height about 0..1, with the crack depth.
struct Stone {
    float height;
    float crack;  // 0 solid .. 1 deep in a crack
    uint32_t block;
};

Stone StoneAt(float u, float v, int period, uint32_t seed) {
    // Warping the lattice makes the blocks irregular and their edges crooked.
    float wu = u + 0.45f * Fbm(u, v, period, period, 4, seed + 1);
    float wv = v + 0.45f * Fbm(u + 5.2f, v + 1.3f, period, period, 4, seed + 2);
    Cells block = Cellular(wu, wv, period, period, seed + 3);
    float slopeU = HashUnit(static_cast<int32_t>(block.id), 1, seed) - 0.5f;
    float slopeV = HashUnit(static_cast<int32_t>(block.id), 2, seed) - 0.5f;
    float facet = 0.6f * (slopeU * (wu - block.pointX) + slopeV * (wv - block.pointY)) +
                  0.25f * HashUnit(static_cast<int32_t>(block.id), 3, seed);
    float ridges = 1 - std::fabs(Fbm(u * 2, v * 2, period * 2, period * 2, 5, seed + 4));
    float grain = Noise(u * 40, v * 40, period * 40, period * 40, seed + 5);
    float edge = block.second - block.nearest;
    float open = Smooth(-0.1f, 0.35f, Fbm(u * 0.7f, v * 0.7f, 1, 1, 3, seed + 6) + 0.15f);
    float crack = open * Smooth(0.07f, 0.0f, edge);
    float rounded = Smooth(0.0f, 0.25f, edge);  // block edges wear round
    Stone stone;
    stone.height =
        0.35f * facet + 0.35f * ridges * ridges + 0.3f * rounded + 0.03f * grain - 0.5f * crack;
    stone.crack = crack;
    stone.block = block.id;
    return stone;
}

bool PaintStone(const std::string& path, int size, int period, uint32_t seed,
                std::initializer_list<uint32_t> palette, float mossAmount, int quality) {
    Canvas c(size, size);
    std::vector<Stone> stones(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            stones[static_cast<size_t>(y) * size + x] =
                StoneAt(x * period / float(size), y * period / float(size), period, seed);
        }
    }
    Color mossDark = Hex(0x2f4a1c), mossLight = Hex(0x7c9a42);
    PaintRelief(
        &c, size * 0.06f,
        [&](int x, int y) { return stones[static_cast<size_t>(y) * size + x].height; },
        [&](int x, int y, float height, float light) {
            const Stone& stone = stones[static_cast<size_t>(y) * size + x];
            float u = x * period / float(size), v = y * period / float(size);
            float tone =
                0.5f +
                0.8f * Fbm(u * 1.3f, v * 1.3f, period * 13 / 10, period * 13 / 10, 4, seed + 20) +
                0.25f * (HashUnit(static_cast<int32_t>(stone.block), 4, seed) - 0.5f);
            Color colour = Ramp(palette, tone);
            float speck = HashUnit(x, y, seed + 30);
            if (speck > 0.99f) colour = Mix(colour, Hex(0xe8e2d6), 0.5f);
            if (speck < 0.01f) colour = Scale(colour, 0.6f);
            // Hollows and cracks hold shadow.
            float shadow = 0.55f + 0.45f * Smooth(0.0f, 0.6f, height) - 0.5f * stone.crack;
            Color lit = Scale(colour, (0.25f + 0.8f * light) * shadow);
            if (mossAmount <= 0) return lit;
            // Moss settles in broad patches, most on the tops.
            float patch = Fbm(u * 0.8f + 3, v * 0.8f, period * 4 / 5, period * 4 / 5, 5, seed + 40);
            float amount = Smooth(0.0f, 0.25f, patch + mossAmount - 0.55f + 0.35f * height);
            float fuzz = 0.5f + 0.5f * Fbm(u * 30, v * 30, period * 30, period * 30, 2, seed + 50);
            Color moss = Scale(Mix(mossDark, mossLight, fuzz), 0.45f + 0.6f * light);
            return Mix(lit, moss, amount * (1 - stone.crack));
        });
    return c.SaveJpeg(path, quality);
}

}  // namespace

bool PaintRock(const std::string& path) {
    return PaintStone(path, 1024, 4, 1102, {0x4b433c, 0x6d645a, 0x8d8277, 0xa69a8b, 0x7a6a5a}, 0,
                      88);
}

bool PaintMossRock(const std::string& path) {
    return PaintStone(path, 800, 3, 1103, {0x45463f, 0x62625a, 0x807f74, 0x99978a}, 0.55f, 88);
}

bool PaintGreyRock(const std::string& path) {
    // Larger than the texture: its JPEG is decoded at a reduced scale.
    return PaintStone(path, 1280, 6, 1105, {0x3e4146, 0x5c6066, 0x7d8187, 0xa0a4a8, 0x6c6f73}, 0,
                      85);
}

bool PaintGrass(const std::string& path) {
    const int size = 512;
    Canvas c(size, size);
    c.SetWrap(true);
    c.Each([&](int x, int y, const Color&) {
        float n = Fbm(x * 8.0f / size, y * 8.0f / size, 8, 8, 4, 1000);
        return Mix(Hex(0x1f3312), Hex(0x3d5a22), 0.5f + 0.6f * n);
    });
    Random random(1000);
    const uint32_t greens[] = {0x2f6b1f, 0x4c8a2a, 0x6fa63a, 0x8fbf4a, 0x3d5e1a, 0x5b9a31};
    for (int blade = 0; blade < 2600; ++blade) {
        float bx = random.Uniform(0, size), by = random.Uniform(0, size);
        float length = random.Uniform(45, 130), width = random.Uniform(2.5f, 6.5f);
        float lean = random.Uniform(-0.45f, 0.45f), bend = random.Uniform(-0.5f, 0.5f);
        Color base = Hex(greens[random.Below(6)]);
        Color tip = Mix(base, Hex(0xc8e07a), random.Uniform(0.1f, 0.5f));
        const int steps = 9;
        float px = bx, py = by;
        for (int i = 0; i < steps; ++i) {
            float t0 = float(i) / steps, t1 = float(i + 1) / steps;
            float angle = lean + bend * t1 * t1;
            float nx = px + std::sin(angle) * length / steps;
            float ny = py - std::cos(angle) * length / steps;
            float radius = width * 0.5f * (1 - t0 * 0.9f);
            Color shade = Mix(Scale(base, 0.7f), tip, t1);
            float ax = px, ay = py;
            c.Shape(
                std::min(ax, nx) - radius - 1, std::min(ay, ny) - radius - 1,
                std::max(ax, nx) + radius + 1, std::max(ay, ny) + radius + 1,
                [&](float x, float y) { return SegmentDistance(x, y, ax, ay, nx, ny, radius); },
                [&](float x, float) {
                    // A light rib down one side of the blade.
                    float side = Clamp01((x - ax) / (radius + 0.01f) * 0.5f + 0.5f);
                    return Scale(shade, 0.85f + 0.3f * side);
                });
            px = nx;
            py = ny;
        }
    }
    return c.SaveJpeg(path, 88);
}

bool PaintGlass(const std::string& path) {
    const int size = 512;
    Canvas c(size, size);
    Color tint = Hex(0xbfe6e8), streak = Hex(0xf4fbff), smudge = Hex(0x9fbfb8);
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(size), v = y / float(size);
        float wobble = 0.08f * Fbm(u * 4, v * 4, 4, 4, 3, 1010);
        // Diagonal reflections: two bands per tile, sharp on one side.
        float phase = Fract((u + v) * 2 + wobble);
        float band = Smooth(0.0f, 0.05f, phase) * Smooth(0.3f, 0.08f, phase);
        float thin = Smooth(0.62f, 0.64f, phase) * Smooth(0.68f, 0.645f, phase);
        float dirt = Smooth(0.35f, 0.8f, Fbm(u * 6, v * 6, 6, 6, 5, 1011));
        float alpha = 0.16f + 0.34f * band + 0.22f * thin + 0.22f * dirt;
        Color colour = Mix(tint, streak, std::max(band, thin));
        colour = Mix(colour, smudge, dirt * 0.7f);
        return Color{colour.r, colour.g, colour.b, alpha};
    });
    return c.SavePng(path, true);
}

bool PaintBetelLeaf(const std::string& path) {
    const int size = 768;
    Canvas c(size, size);
    Color dark = Hex(0x1f5a1e), mid = Hex(0x3f8f30), vein = Hex(0xb4d872);
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(size), v = y / float(size);
        float warp = 0.03f * Fbm(u * 3, v * 3, 3, 3, 3, 1040);
        // The midrib runs down the middle; side veins leave it and arch up
        // towards the margin, where the neighbouring tile's leaf begins.
        float fromRib = std::fabs(u + warp - 0.5f) * 2;  // 0 at the rib, 1 at the margin
        float rib = Smooth(0.022f, 0.006f, fromRib);
        float phase = v * 5 + 1.1f * std::pow(fromRib, 0.7f) + warp * 3;
        float across = std::fabs(Fract(phase) - 0.5f);
        float sideWidth = 0.045f * (1 - 0.7f * fromRib);
        float side =
            Smooth(sideWidth, sideWidth * 0.3f, 0.5f - across) * Smooth(1.0f, 0.75f, fromRib);
        // The fine net between them.
        Cells net = Cellular(u * 22, v * 22, 22, 22, 1041);
        float fine = Smooth(0.06f, 0.0f, net.second - net.nearest);
        // Each panel between two side veins bulges: lighter in its middle.
        float bulge = 1 - 2 * (0.5f - across);
        float tone = 0.5f + 0.5f * Fbm(u * 5, v * 5, 5, 5, 5, 1042);
        Color leaf =
            Mix(dark, mid, Clamp01(0.2f + 0.5f * tone + 0.35f * bulge * (1 - fromRib * 0.5f)));
        float sheen = Smooth(0.35f, 0.8f, Fbm(u * 2, v * 3, 2, 3, 3, 1043));
        leaf = Mix(leaf, Hex(0xa4d89c), 0.2f * sheen);
        leaf = Mix(leaf, vein, 0.3f * fine);
        leaf = Mix(leaf, vein, 0.75f * side);
        return Mix(leaf, Hex(0xd2e89a), 0.9f * rib);
    });
    return c.SaveJpeg(path, 88);
}

bool PaintWood(const std::string& path) {
    // Taller than wide: grain runs down the picture; stretched to a square.
    const int w = 512, h = 1024;
    Canvas c(w, h);
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(w), v = y / float(h);
        float warp = 0.9f * Fbm(u * 3, v * 2, 3, 2, 4, 1060);
        // Two knots per tile pull the rings around them.
        float knot = 0;
        const float knots[2][2] = {{0.3f, 0.25f}, {0.75f, 0.7f}};
        for (const auto& k : knots) {
            float dx = Fract(u - k[0] + 0.5f) - 0.5f, dy = (Fract(v - k[1] + 0.5f) - 0.5f) * 2.2f;
            knot += 0.05f / (dx * dx * 30 + dy * dy * 6 + 0.05f);
        }
        float rings = Fract(u * 14 + warp + knot * 0.9f);
        // Wide pale early wood, a thin dark late-wood line.
        float ring = Smooth(0.0f, 0.08f, rings) * Smooth(1.0f, 0.8f, rings);
        float fibre = Noise(u * 160, v * 6, 160, 6, 1061) * 0.5f + 0.5f +
                      0.3f * Noise(u * 400, v * 3, 400, 3, 1062);
        Color early = Hex(0xb98a56), late = Hex(0x6b4326);
        Color wood = Mix(late, early, ring);
        wood = Scale(wood, 0.85f + 0.2f * fibre);
        return Mix(wood, Hex(0x4a2d18), Clamp01(knot - 0.6f) * 0.6f);
    });
    return c.SaveJpeg(path, 88);
}

bool PaintLeaf(const std::string& path) {
    // One whole leaf per picture, as the plants wear it: the stalk's end at
    // the bottom edge, the tip at the top, the blade across the full width.
    const int size = 1024;
    Canvas c(size, size);
    Color base = Hex(0x2f6e22), tip = Hex(0x6aa83a), vein = Hex(0xc2dc86), margin = Hex(0x264f1a);
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(size), v = y / float(size);
        float fromRib = std::fabs(u - 0.5f) * 2;  // 0 on the midrib, 1 at the margins
        float rib = Smooth(0.018f, 0.004f, fromRib * (0.6f + 0.4f * v));
        // Many fine side veins leave the rib steeply towards the tip.
        float phase = v * 22 + 2.2f * fromRib + 0.3f * Fbm(u * 3, v * 3, 3, 3, 2, 1074);
        float side = Smooth(0.0f, 0.1f, std::fabs(Fract(phase) - 0.5f) * 2 - 0.82f) *
                     Smooth(0.97f, 0.8f, fromRib) * Smooth(0.0f, 0.05f, fromRib);
        float tone = 0.5f + 0.5f * Fbm(u * 6, v * 6, 6, 6, 5, 1070);
        Color leaf = Mix(tip, base, Smooth(0.0f, 1.0f, v));  // younger, lighter towards the tip
        leaf = Scale(leaf, 0.88f + 0.2f * tone);
        // Each strip between two veins bulges a little.
        leaf = Scale(leaf, 0.96f + 0.06f * std::sin(Fract(phase) * kPi));
        float yellow = Smooth(0.3f, 0.8f, Fbm(u * 3, v * 3, 3, 3, 3, 1073));
        leaf = Mix(leaf, Hex(0x9bb040), 0.25f * yellow);
        leaf = Mix(leaf, margin, Smooth(0.9f, 1.0f, fromRib) * 0.6f);
        leaf = Mix(leaf, vein, 0.7f * side);
        return Mix(leaf, vein, 0.9f * rib);
    });
    return c.SaveJpeg(path, 88);
}

bool PaintPebbles(const std::string& path) {
    const int size = 1024;
    Canvas c(size, size);
    c.SetWrap(true);
    c.Each([&](int x, int y, const Color&) {
        float grit = HashUnit(x, y, 1081);
        float patch = Fbm(x * 8.0f / size, y * 8.0f / size, 8, 8, 3, 1083);
        return Mix(Hex(0x30291f), Hex(0x6a5c4a), Clamp01(0.45f * grit + 0.4f + 0.4f * patch));
    });
    const uint32_t stones[] = {0x8c8479, 0xb3a999, 0x6e6760, 0xd8d0c2, 0x9b7a5c,
                               0x5c5854, 0xa58f74, 0x7d756b, 0xc9bca6, 0x8a6048};
    Random random(1080);
    // Big stones first, then smaller ones filling in between and over them.
    for (int i = 0; i < 1500; ++i) {
        float t = i / 1500.0f;
        float cx = random.Uniform(0, size), cy = random.Uniform(0, size);
        float rx = random.Uniform(26, 50) * (1.1f - 0.6f * t);
        float ry = rx * random.Uniform(0.6f, 0.95f);
        float angle = random.Uniform(0, kPi);
        float ca = std::cos(angle), sa = std::sin(angle);
        Color stone = Hex(stones[random.Below(10)]);
        uint32_t speckleSeed = static_cast<uint32_t>(random.Next());
        auto local = [=](float x, float y, float* u, float* v) {
            float dx = x - cx, dy = y - cy;
            *u = (dx * ca + dy * sa) / rx;
            *v = (-dx * sa + dy * ca) / ry;
        };
        float reach = rx + 8;
        // A soft contact shadow below and right of the stone.
        auto shadowDistance = [&](float x, float y) {
            return EllipseDistance(x, y, cx + 3, cy + 4, rx, ry);
        };
        c.Shape(
            cx - reach, cy - reach, cx + reach + 6, cy + reach + 6,
            [&](float x, float y) { return shadowDistance(x, y) - 7; },
            [&](float x, float y) {
                float fade = Smooth(7.0f, 0.0f, shadowDistance(x, y));
                return Color{0.08f, 0.06f, 0.04f, 0.5f * fade};
            });
        c.Shape(
            cx - reach, cy - reach, cx + reach, cy + reach,
            [&](float x, float y) {
                float u, v;
                local(x, y, &u, &v);
                return (std::hypot(u, v) - 1) * std::min(rx, ry);
            },
            [&](float x, float y) {
                float u, v;
                local(x, y, &u, &v);
                // A low dome lit from the upper left.
                float r2 = std::min(1.0f, u * u + v * v);
                float nz = std::sqrt(1 - r2) * 1.6f;
                float nx = (u * ca - v * sa), ny = (u * sa + v * ca);
                float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                float light = (-0.5f * nx - 0.6f * ny + 0.62f * nz) / len;
                float mottle = Noise(x / 7, y / 7, 1024, 1024, speckleSeed % 997);
                float shine = std::pow(Clamp01(light), 12.0f) * 0.3f;
                Color lit =
                    Scale(stone, (0.3f + 0.85f * Clamp01(light)) * (0.92f + 0.12f * mottle));
                return Mix(lit, Hex(0xffffff), shine);
            });
    }
    return c.SaveJpeg(path, 86);
}

namespace {

// Long strap leaves: stripes run down the picture, the midrib in the middle
// and the spiny margins where the tile's sides meet.
bool PaintStrapLeaf(const std::string& path, uint32_t seed, Color base, Color stripe, Color rib,
                    Color margin) {
    const int w = 512, h = 1024;
    Canvas c(w, h);
    Random random(seed);
    struct Stripe {
        float at, width, strength;
    };
    std::vector<Stripe> stripes;
    for (int i = 0; i < 7; ++i) {
        stripes.push_back({random.Uniform(0.08f, 0.92f), random.Uniform(0.005f, 0.03f),
                           random.Uniform(0.4f, 1.0f)});
    }
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(w), v = y / float(h);
        float drift = 0.01f * Noise(u * 2, v * 3, 2, 3, seed + 1);
        Color leaf = Scale(base, 0.85f + 0.2f * Fbm(u * 3, v * 12, 3, 12, 4, seed + 2));
        for (const Stripe& s : stripes) {
            float d = std::fabs(u + drift - s.at);
            leaf = Mix(leaf, stripe, s.strength * Smooth(s.width, s.width * 0.4f, d));
        }
        float fibres = 0.5f + 0.5f * Noise(u * 140, v * 4, 140, 4, seed + 3);
        leaf = Scale(leaf, 0.9f + 0.15f * fibres);
        float ribDistance = std::fabs(u - 0.5f);
        leaf = Mix(leaf, rib, Smooth(0.02f, 0.006f, ribDistance));
        // The fold along the midrib shades each half towards its middle.
        leaf = Scale(leaf, 0.92f + 0.12f * std::sin(ribDistance * 2 * kPi));
        float edge = std::min(u, 1 - u);
        leaf = Mix(leaf, margin, Smooth(0.03f, 0.008f, edge));
        // Small hooked spines along the margins, every few centimetres.
        float spine = Fract(v * 40);
        float spineShape =
            Smooth(0.012f, 0.0f, edge - 0.01f * (1 - spine)) * Smooth(0.0f, 0.2f, spine);
        return Mix(leaf, Hex(0x5a3a22), 0.8f * spineShape);
    });
    return c.SaveJpeg(path, 88);
}

}  // namespace

bool PaintPandanus(const std::string& path) {
    return PaintStrapLeaf(path, 1100, Hex(0x3d7b2a), Hex(0xd8e2a0), Hex(0x9fc46a), Hex(0xc6d27a));
}

bool PaintRedPandanus(const std::string& path) {
    return PaintStrapLeaf(path, 1110, Hex(0x7c1f2c), Hex(0xe06a7a), Hex(0xc25064), Hex(0xe88a5a));
}

bool PaintStarfish(const std::string& path) {
    // The starfish seen from above, its five arms reaching the picture's edges.
    const int size = 600;
    const float centre = size / 2.0f;
    Canvas c(size, size);
    // Distance into the star: 1 at the centre, 0 on its outline, negative outside.
    auto star = [&](float x, float y, float* armAxis) {
        float dx = x - centre, dy = y - centre;
        float r = std::hypot(dx, dy) / centre;
        float angle = std::atan2(dy, dx) + kPi / 2;                 // an arm points straight up
        float sector = Fract(angle / (2 * kPi / 5) + 0.5f) - 0.5f;  // -0.5..0.5 across an arm
        *armAxis = std::fabs(sector) * 2;                           // 0 on the arm's axis
        float reach = 0.4f + 0.6f * std::pow(1 - *armAxis, 1.5f);   // outline radius
        return 1 - r / reach;
    };
    const int period = 30;
    PaintRelief(
        &c, 70.0f,
        [&](int x, int y) {
            float axis;
            float inside = star(x + 0.5f, y + 0.5f, &axis);
            float u = x * period / float(size), v = y * period / float(size);
            Cells bump = Cellular(u, v, period, period, 1120, 0.6f);
            float knob = Clamp01(1 - bump.nearest / 0.42f);
            // A rounded back, a ridge of bigger knobs down each arm.
            float body = std::sqrt(Clamp01(inside * 3));
            float ridge = Smooth(0.35f, 0.0f, axis) * knob;
            return 0.06f * body + 0.05f * knob * knob + 0.05f * ridge;
        },
        [&](int x, int y, float height, float light) {
            float axis;
            float inside = star(x + 0.5f, y + 0.5f, &axis);
            float u = x / float(size), v = y / float(size);
            float mottle = 0.5f + 0.5f * Fbm(u * 5, v * 5, 5, 5, 5, 1122);
            Color skin = Mix(Hex(0xa8321e), Hex(0xe8742e), mottle);
            skin = Mix(skin, Hex(0xf0a050), Smooth(0.35f, 0.0f, inside) * 0.5f);  // paler tips
            Color knob = Hex(0xf4b07c);
            Color colour = Mix(skin, knob, 0.7f * Smooth(0.07f, 0.13f, height));
            colour = Scale(colour, 0.4f + 0.65f * light);
            // Outside the star: the same skin, darker, never seen on the mesh.
            return Mix(Scale(skin, 0.6f), colour, Smooth(-0.02f, 0.02f, inside));
        });
    return c.SaveJpeg(path, 88);
}

bool PaintTreasureChest(const std::string& path) {
    const int size = 1024;
    Canvas c(size, size);
    const int planks = 5;
    // Planks across, each with its own grain.
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(size), v = y / float(size);
        int plank = std::min(planks - 1, static_cast<int>(v * planks));
        float inPlank = v * planks - plank;
        float warp = 0.6f * Fbm(u * 2, inPlank, 2, 1, 4, 1130 + plank);
        float rings = Fract(inPlank * 4 + warp + plank * 0.37f);
        float ring = Smooth(0.0f, 0.15f, rings) * Smooth(1.0f, 0.5f, rings);
        float fibre = 0.5f + 0.5f * Noise(u * 8, v * 200, 8, 200, 1131);
        Color wood = Mix(Hex(0x4a2a16), Hex(0x8a5a32), ring);
        wood = Scale(wood, 0.85f + 0.25f * fibre + 0.1f * HashUnit(plank, 0, 1132));
        float gap = Smooth(0.03f, 0.0f, std::min(inPlank, 1 - inPlank));
        return Mix(wood, Hex(0x1a0e06), gap);
    });
    // Brass bands with rivets, and the lock plate.
    Color brass = Hex(0xc9a03a), brassDark = Hex(0x7a5a1a), brassLight = Hex(0xffe48a);
    auto metal = [&](float shine) {
        return Mix(Mix(brassDark, brass, Clamp01(shine * 2)), brassLight, Clamp01(shine * 2 - 1));
    };
    for (float bx : {190.0f, 834.0f}) {
        c.Shape(
            bx - 40, 0, bx + 40, size, [&](float x, float) { return std::fabs(x - bx) - 34; },
            [&](float x, float y) {
                float across = (x - bx) / 34;
                return metal(0.75f - 0.35f * across * across +
                             0.08f * Noise(x / 9, y / 9, 512, 512, 1133));
            });
        for (float ry = 52; ry < size; ry += 102) {
            c.Shape(
                bx - 14, ry - 14, bx + 14, ry + 14,
                [&](float x, float y) { return CircleDistance(x, y, bx, ry, 10); },
                [&](float x, float y) {
                    return metal(Clamp01(1.1f - std::hypot(x - bx + 4, y - ry + 4) / 12));
                });
        }
    }
    for (float by : {34.0f, 990.0f}) {
        c.Shape(
            0, by - 36, size, by + 36, [&](float, float y) { return std::fabs(y - by) - 30; },
            [&](float, float y) {
                float across = (y - by) / 30;
                return metal(0.75f - 0.35f * across * across);
            });
    }
    std::vector<Point> plate = {{432, 330}, {592, 330}, {600, 520}, {512, 610}, {424, 520}};
    c.Shape(
        410, 310, 620, 630, [&](float x, float y) { return PolygonDistance(x, y, plate) - 4; },
        brassDark);
    c.Shape(
        410, 310, 620, 630, [&](float x, float y) { return PolygonDistance(x, y, plate) + 4; },
        [&](float x, float y) {
            return metal(Clamp01(1.0f - std::hypot(x - 480, y - 380) / 260));
        });
    c.Shape(
        490, 400, 534, 520,
        [&](float x, float y) {
            return std::min(
                CircleDistance(x, y, 512, 430, 16),
                PolygonDistance(x, y, {{505, 435}, {519, 435}, {528, 505}, {496, 505}}));
        },
        Hex(0x120a04));
    return c.SaveJpeg(path, 88);
}

}  // namespace paint
