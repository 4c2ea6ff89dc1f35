// The 46 meshes of the aquarium set. The set's z axis is up: the floor is
// flat in z and plants rise in +z; the back panel stands at +y, the glass
// panes close the sides, and the camera looks in from -y.
//
// Texture coordinates, by the texture each mesh is drawn with:
//   panel, glass, chest   every face shows the whole picture, upright
//                         (t = 0 at the top edge)
//   pebbles, rock, grey rock, wood, grass
//                         tiled, about one repeat per 6 to 16 set units
//   leaf, betel leaf, pandanus
//                         each leaf shows the whole picture, its base at the
//                         bottom edge (t = 1), its tip at the top (t = 0), its
//                         widest part across the full width
//   starfish              the picture seen from above, the star's arms
//                         reaching the picture's edges
#include <algorithm>
#include <cmath>

#include "assets/mesh_layout.h"
#include "catalogue.h"
#include "noise.h"
#include "plants.h"
#include "primitives.h"

namespace {

const Box& ExtentOf(int number) {
    return PlanFor(number).extent;
}

// Each face shows the whole picture, upright.
Vec2 WholePicture(int /*face*/, double u, double v) {
    return {u, 1.0 - v};
}

// The sand's height at (x, y); 0 beyond the floor's edges.
double FloorHeight(double x, double y) {
    double z = 0.0;
    HeightAt(FloorDraft(), x, y, &z);
    return z;
}

uint32_t SeedFor(int number) {
    return 0x5EA5EEDu + 7919u * static_cast<uint32_t>(number);
}

// Rock pictures are projected onto the rocks from the front and above, along
// (0, -1, 1): no seam and no pole, and the faces the camera sees are the
// least stretched. One repeat per `tile` units.
void ProjectRockTexture(Draft& draft, double tile) {
    draft.SetTexcoords([tile](Vec3 p) {
        return Vec2{p.x / tile, -(p.y + p.z) / (std::sqrt(2.0) * tile)};
    });
}

}  // namespace

Draft BuildBackPanel() {
    Draft draft;
    AddBox(draft, ExtentOf(1), WholePicture);
    return draft;
}

Draft BuildGlassPane(int number) {
    Draft draft;
    // The broad faces look along x: the picture runs along the pane (y).
    AddBox(draft, ExtentOf(number), WholePicture);
    return draft;
}

Draft BuildPebbleFloor() {
    const uint32_t seed = SeedFor(34);
    Draft draft;
    const Box& box = ExtentOf(34);
    auto height = [&](double x, double y) {
        double z = -0.3;
        // The floor falls away towards the front...
        z -= 3.0 * (1.0 - SmoothStep(-22.2, -9.0, y));
        // ...and rises in two banks at the back.
        z += 1.9 * std::exp(-((x + 47.0) * (x + 47.0) + (y - 27.0) * (y - 27.0)) / 120.0);
        z += 1.2 * std::exp(-((x - 50.0) * (x - 50.0) + (y - 12.0) * (y - 12.0)) / 150.0);
        z += 0.35 * FractalNoise({x / 14.0, y / 14.0, 0.5}, seed, 2);
        return z;
    };
    AddGrid(
        draft, 17, 12,
        [&](double u, double v) {
            double x = Lerp(box.min.x, box.max.x, u), y = Lerp(box.min.y, box.max.y, v);
            return Vec3{x, y, height(x, y)};
        },
        [](double, double) { return Vec2{}; });
    FitToBox(draft, box);
    // About seven repeats of the pebbles across the width; the picture's top
    // edge towards the back.
    draft.SetTexcoords([](Vec3 p) { return Vec2{p.x / 16.0, -p.y / 16.0}; });
    return draft;
}

const Draft& FloorDraft() {
    static const Draft floor = BuildPebbleFloor();
    return floor;
}

Draft BuildRockWall() {
    const uint32_t seed = SeedFor(50);
    Rng rng(seed);
    const Box& box = ExtentOf(50);
    // Boulders piled along the back: a lower row, and a higher row resting
    // on it. The wall's face is the outline of their union.
    struct Boulder {
        Vec3 centre, radii;
    };
    std::vector<Boulder> boulders;
    for (double x = box.min.x - 6.0; x < box.max.x + 6.0; x += rng.Range(7.0, 12.0)) {
        boulders.push_back({{x, rng.Range(29.0, 33.0), rng.Range(0.0, 4.0)},
                            {rng.Range(5.0, 8.0), rng.Range(5.0, 8.0), rng.Range(5.0, 9.0)}});
    }
    for (double x = box.min.x - 2.0; x < box.max.x + 4.0; x += rng.Range(9.0, 16.0)) {
        boulders.push_back({{x, rng.Range(33.0, 37.0), rng.Range(9.0, 14.0)},
                            {rng.Range(5.0, 9.0), rng.Range(4.0, 6.0), rng.Range(5.0, 10.0)}});
    }
    // Small stones fallen to the foot of the wall.
    for (double x = box.min.x; x < box.max.x; x += rng.Range(6.0, 14.0)) {
        boulders.push_back({{x, rng.Range(26.0, 28.0), rng.Range(-1.0, 0.5)},
                            {rng.Range(2.0, 3.5), rng.Range(2.0, 3.0), rng.Range(1.5, 3.0)}});
    }
    const Vec3 axis{0.0, 37.0, -2.0};
    const double sweep = Radians(125.0);
    Draft draft;
    AddGrid(
        draft, 60, 13,
        [&](double u, double v) {
            // Cast a ray from the wall's core, out towards the front and
            // round over the top; the face is where it leaves the last boulder.
            double angle = v * sweep;
            Vec3 origin{Lerp(box.min.x, box.max.x, u), axis.y, axis.z};
            Vec3 ray{0.0, -std::cos(angle), std::sin(angle)};
            double reach = 9.0;
            for (const auto& b : boulders) {
                Vec3 o = origin - b.centre;
                Vec3 os{o.x / b.radii.x, o.y / b.radii.y, o.z / b.radii.z};
                Vec3 rs{0.0, ray.y / b.radii.y, ray.z / b.radii.z};
                double qa = Dot(rs, rs), qb = 2.0 * Dot(os, rs), qc = Dot(os, os) - 1.0;
                double disc = qb * qb - 4.0 * qa * qc;
                if (disc > 0.0) reach = std::max(reach, (-qb + std::sqrt(disc)) / (2.0 * qa));
            }
            Vec3 p = origin + ray * reach;
            double bump = 2.5 * FractalNoise(p * (1.0 / 5.0), seed + 1, 3);
            return p + ray * bump;
        },
        [](double, double) { return Vec2{}; });
    draft.surfaces[0].creaseDegrees = 50.0;
    FitToBox(draft, box);
    ProjectRockTexture(draft, 10.0);
    return draft;
}

namespace {

// A rock shell: rings from the top down around a lumpy ellipsoid, its top
// flattened by `squash` (1: none). Edges sharper than `crease` degrees stay
// sharp, like broken stone.
Draft RockShell(int number, const RingSurfaceShape& shape, double polarEnd, double roughness,
                double squash, double crease, double tile) {
    const uint32_t seed = SeedFor(number);
    Rng rng(seed);
    Draft draft;
    Vec3 offset{rng.Range(0, 50), rng.Range(0, 50), rng.Range(0, 50)};
    const double leanX = rng.Around(0.0, 0.25), leanY = rng.Around(0.0, 0.25);
    AddRingSurface(
        draft, shape,
        [&](double along, double around) {
            double polar = along * polarEnd, azimuth = 2.0 * kPi * around;
            Vec3 dir{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                     std::cos(polar)};
            double r = 1.0 + roughness * FractalNoise(dir * 1.1 + offset, seed, 2) +
                       0.4 * roughness * FractalNoise(dir * 3.0 + offset, seed + 3, 2);
            double z = std::copysign(std::pow(std::fabs(dir.z), squash), dir.z);
            // A boulder leans a little, its top off centre.
            double height = std::max(z, 0.0);
            return Vec3{dir.x * r + leanX * height, dir.y * r + leanY * height, z * r};
        },
        [](double, double) { return Vec2{}; });
    draft.surfaces[0].creaseDegrees = crease;
    FitToBox(draft, ExtentOf(number));
    ProjectRockTexture(draft, tile);
    return draft;
}

RingSurfaceShape DomeRings(int number) {
    Rng rng(SeedFor(number) + 11);
    RingSurfaceShape shape;
    // 5 + (5 + 9) + (9 + 13) + (13 + 19) = 73 triangles; open at the base.
    shape.segments = {5, 9, 13, 19};
    shape.along = {0.3, 0.56, 0.8, 1.0};
    for (int segments : shape.segments) shape.twist.push_back(rng.Range(0.0, 0.5 / segments));
    shape.lastPole = false;
    return shape;
}

}  // namespace

Draft BuildRock(int number) {
    // The starfish's rock is a broad boulder with a flattish top to lie on.
    const bool flatTop = number == 44;
    return RockShell(number, DomeRings(number), Radians(100.0), flatTop ? 0.14 : 0.3,
                     flatTop ? 0.55 : 0.9, 40.0, 7.0);
}

Draft BuildMossRock(int number) {
    return RockShell(number, DomeRings(number), Radians(100.0), 0.2, 0.8, 40.0, 6.0);
}

Draft BuildPebbleRock(int number) {
    Rng rng(SeedFor(number) + 11);
    RingSurfaceShape shape;
    // 4 + (4 + 8) + (8 + 12) + (12 + 16) + (16 + 12) + (12 + 6) + 6 = 116 triangles.
    shape.segments = {4, 8, 12, 16, 12, 6};
    for (int i = 1; i <= 6; ++i) shape.along.push_back(i / 7.0);
    for (int segments : shape.segments) shape.twist.push_back(rng.Range(0.0, 0.5 / segments));
    return RockShell(number, shape, kPi, 0.18, 1.0, 50.0, 5.0);
}

Draft BuildStarfish() {
    const uint32_t seed = SeedFor(51);
    const Box& box = ExtentOf(51);
    const double tipAngle = Radians(100.0);
    // 1 at an arm's tip, falling off straight towards the notch between
    // arms (0), so the arms taper.
    auto arm = [&](double azimuth) {
        double turn = std::fmod(azimuth - tipAngle + 20.0 * kPi, 2.0 * kPi / 5.0);
        double fromTip = std::min(turn, 2.0 * kPi / 5.0 - turn) / (kPi / 5.0);
        return std::pow(1.0 - fromTip, 1.4);
    };
    RingSurfaceShape shape;
    // 10 + (10 + 20) + (20 + 30) + (30 + 50) + (50 + 50) = 270 triangles a
    // side, ten points an arm on the outer rings.
    shape.segments = {10, 20, 30, 50, 50};
    shape.along = {0.18, 0.38, 0.6, 0.82, 1.0};
    shape.twist = {0.0, 0.0, 0.0, 0.0, 0.0};
    shape.lastPole = false;
    // The upper side is thick in the middle and thin at the rim, where it
    // meets the flat underside.
    auto point = [&](double along, double around, bool upper) {
        double azimuth = tipAngle + 2.0 * kPi * around;
        double r = (0.24 + 0.76 * arm(azimuth)) * along;
        double bumps = 0.08 * ValueNoise({along * 6.0, azimuth * 3.0, 0.0}, seed);
        double thickness = 0.95 * std::pow(1.0 - along * along, 0.7) *
                           (0.55 + 0.45 * arm(azimuth)) * (1.0 + bumps);
        return Vec3{r * std::cos(azimuth), r * std::sin(azimuth), upper ? thickness : 0.0};
    };
    auto none = [](double, double) { return Vec2{}; };
    Draft draft;
    AddRingSurface(
        draft, shape, [&](double a, double b) { return point(a, b, true); }, none);
    AddRingSurface(
        draft, shape, [&](double a, double b) { return point(a, b, false); }, none);
    draft.surfaces[1].Flip();
    FitToBoxXY(draft, box);
    // Lay the star over the top of the rock it lies on.
    const Draft& rock = StarfishRockDraft();
    draft.MovePoints([&](Vec3 p) {
        double ground = 0.0;
        if (!HeightAt(rock, p.x, p.y, &ground)) ground = FloorHeight(p.x, p.y);
        return Vec3{p.x, p.y, p.z + ground + 0.05};
    });
    const Vec3 centre = (box.min + box.max) * 0.5;
    const double halfSize = 0.5 * std::max(box.max.x - box.min.x, box.max.y - box.min.y);
    draft.SetTexcoords([&](Vec3 p) {
        return Vec2{0.5 + (p.x - centre.x) / (2.0 * halfSize),
                    0.5 - (p.y - centre.y) / (2.0 * halfSize)};
    });
    return draft;
}

const Draft& StarfishRockDraft() {
    static const Draft rock = BuildRock(44);
    return rock;
}

namespace {

// A smooth curve through the control points (Catmull-Rom), `count` points.
std::vector<Vec3> SmoothPath(const std::vector<Vec3>& controls, int count) {
    std::vector<Vec3> path;
    const int segments = static_cast<int>(controls.size()) - 1;
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / (count - 1) * segments;
        int k = std::min(static_cast<int>(t), segments - 1);
        double f = t - k;
        Vec3 p0 = controls[std::max(k - 1, 0)], p1 = controls[k], p2 = controls[k + 1],
             p3 = controls[std::min(k + 2, segments)];
        double f2 = f * f, f3 = f2 * f;
        path.push_back((p1 * 2.0 + (p2 - p0) * f + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * f2 +
                        (p1 * 3.0 - p0 - p2 * 3.0 + p3) * f3) *
                       0.5);
    }
    return path;
}

// A gnarled branch: tapering, with knots and ridges along the grain.
void AddBranch(Draft& draft, const std::vector<Vec3>& controls, int points, int sides,
               double baseRadius, double tipRadius, uint32_t seed) {
    std::vector<Vec3> path = SmoothPath(controls, points);
    AddTube(draft, path, sides, true, true, 6.0, [&](int ring, double around) {
        double u = static_cast<double>(ring) / (points - 1);
        // Thick at the root end, which flares, thin at the broken tip.
        double r =
            Lerp(baseRadius, tipRadius, std::pow(u, 0.7)) + 0.5 * baseRadius * std::exp(-u * 9.0);
        double knot = 0.3 * ValueNoise({u * 6.0, 0.5, 0.0}, seed);
        double ridge = 0.16 * ValueNoise({u * 4.0, around * 6.0, 1.5}, seed + 1);
        return r * (1.0 + knot + ridge);
    });
}

}  // namespace

Draft BuildDriftwood(int number) {
    const uint32_t seed = SeedFor(number);
    Draft draft;
    if (number == 2) {
        // One log lying across the sand, its thin end raised: 8 sides, 14 rings
        // and two caps, 224 triangles.
        AddBranch(draft,
                  {{5.0, 9.8, -2.8},
                   {9.5, 7.9, 0.0},
                   {14.0, 6.0, 1.2},
                   {17.0, 3.4, 2.6},
                   {23.5, 1.0, 4.4}},
                  14, 8, 1.7, 0.5, seed);
    } else {
        // A forked branch: trunk 8 sides, 13 rings, caps (208 triangles); bough
        // 6 sides, 8 rings, caps (96 triangles).
        AddBranch(draft,
                  {{12.8, 10.8, -1.8},
                   {17.0, 7.2, 0.6},
                   {19.5, 2.0, 1.4},
                   {24.5, -1.0, 3.0},
                   {27.5, -6.0, 3.4},
                   {33.5, -9.5, 4.6}},
                  13, 8, 1.5, 0.6, seed);
        AddBranch(draft, {{18.8, 4.0, 1.0}, {23.0, 6.5, 2.4}, {27.0, 6.8, 4.6}, {33.5, 10.8, 5.6}},
                  8, 6, 0.85, 0.35, seed + 5);
    }
    FitToBox(draft, ExtentOf(number));
    return draft;
}

Draft BuildTreasureChest() {
    Draft draft;
    const double length = 14.5, depth = 7.6, bodyHeight = 4.8, lidHeight = 3.0;
    const double x0 = -length / 2, x1 = length / 2, y0 = -depth / 2, y1 = depth / 2;
    // The body without its top: 10 triangles.
    AddBox(draft, {{x0, y0, 0.0}, {x1, y1, bodyHeight}}, WholePicture, 0x3fu & ~(1u << kFaceTop));
    // The lid: half an elliptic cylinder, 32 segments (64 triangles), and its
    // two ends, fans of 32 triangles each.
    const int segments = 32;
    auto arc = [&](double k) {
        double a = kPi * k;
        return Vec3{0.0, -0.5 * depth * std::cos(a), bodyHeight + lidHeight * std::sin(a)};
    };
    AddGrid(
        draft, 1, segments,
        [&](double u, double v) {
            Vec3 p = arc(v);
            return Vec3{Lerp(x0, x1, u), p.y, p.z};
        },
        [](double u, double v) {
            return Vec2{u, v};
        });
    for (int end = 0; end < 2; ++end) {
        Surface& s = draft.NewSurface();
        double x = end == 0 ? x0 : x1;
        auto picture = [&](Vec3 p) {
            return Vec2{0.5 + p.y / depth, 1.0 - (p.z - bodyHeight) / lidHeight};
        };
        Vec3 centre{x, 0.0, bodyHeight};
        int c = s.Add(centre, picture(centre));
        std::vector<int> rim;
        for (int i = 0; i <= segments; ++i) {
            Vec3 p = arc(static_cast<double>(i) / segments);
            p.x = x;
            rim.push_back(s.Add(p, picture(p)));
        }
        for (int i = 0; i < segments; ++i) s.Triangle(c, rim[i], rim[i + 1]);
        if (Dot(s.FacingSum(), Vec3{end == 0 ? -1.0 : 1.0, 0.0, 0.0}) < 0.0) s.Flip();
    }
    // The lock on the front, without a back: 10 triangles. It shows the
    // middle of the picture.
    AddBox(
        draft, {{-0.7, y0 - 0.35, bodyHeight - 1.5}, {0.7, y0, bodyHeight + 0.4}},
        [](int, double u, double v) {
            return Vec2{0.45 + 0.1 * u, 0.6 - 0.2 * v};
        },
        0x3fu & ~(1u << kFaceBack));
    // Dropped on the sand: turned a little and tipped forward.
    draft.MovePoints([](Vec3 p) {
        p = Rotate(p, {1.0, 0.0, 0.0}, Radians(-3.0));
        return Rotate(p, {0.0, 0.0, 1.0}, Radians(14.0));
    });
    FitToBox(draft, ExtentOf(6));
    return draft;
}

namespace {

// Grass blades rising from around `centre` and leaning out; texture: a
// narrow upright strip of the grass picture each, base at the bottom.
void AddGrassBlades(Draft& draft, Rng& rng, int blades, int points, double spread, double leanMin,
                    double leanMax, double bend, double lengthMin, double lengthMax,
                    double halfWidth, double curl) {
    for (int b = 0; b < blades; ++b) {
        ArchedLeaf blade;
        double a = 2.0 * kPi * (b + rng.Range(0.0, 0.8)) / blades;
        double r = rng.Range(0.0, spread);
        blade.base = {r * std::cos(a), r * std::sin(a), 0.0};
        blade.azimuth = a + rng.Around(0.0, 0.4);
        double lean = rng.Range(leanMin, leanMax);
        blade.elevation = kPi / 2 - lean;
        blade.droop = bend * rng.Range(0.6, 1.2);
        blade.curl = rng.Around(0.0, curl);
        blade.roll = rng.Around(0.0, 0.6);
        blade.length = rng.Range(lengthMin, lengthMax);
        blade.points = points;
        double w = halfWidth * rng.Range(0.8, 1.2);
        blade.halfWidth = [w](double u) { return u >= 1.0 ? 0.0 : w * (1.0 - 0.6 * u * u); };
        LeafShape shape;
        shape.points = ArchedSpine(blade);
        shape.midrib = false;
        shape.s0 = rng.Range(0.0, 1.0);
        shape.sWidth = 0.12;
        shape.facing = ViewerSide();
        AddLeaf(draft, shape);
    }
}

}  // namespace

Draft BuildGrassTuft(int number) {
    Rng rng(SeedFor(number));
    Draft draft;
    if (number == 14) {
        // The big tuft: 10 blades of 7 triangles.
        AddGrassBlades(draft, rng, 10, 5, 0.8, Radians(40), Radians(65), Radians(30), 5.0, 7.0,
                       0.35, 0.5);
    } else {
        // 14 blades of 5 triangles, low and spreading.
        AddGrassBlades(draft, rng, 14, 4, 0.6, Radians(40), Radians(62), Radians(30), 3.0, 4.0, 0.2,
                       0.5);
    }
    FitToBox(draft, ExtentOf(number));
    return draft;
}

Draft BuildTallGrass(int number) {
    Rng rng(SeedFor(number));
    Draft draft;
    // 20 blades of 15 triangles, their roots deep in the sand.
    AddGrassBlades(draft, rng, 20, 9, 1.2, Radians(2), Radians(12), Radians(22), 21.0, 26.0, 0.45,
                   0.6);
    FitToBox(draft, ExtentOf(number));
    return draft;
}

Draft BuildEelgrass() {
    Rng rng(SeedFor(27));
    Draft draft;
    // 48 long ribbons of 25 triangles that sway and let their tips fall over.
    AddGrassBlades(draft, rng, 48, 14, 2.0, Radians(1), Radians(6), Radians(16), 36.0, 48.0, 0.42,
                   1.2);
    FitToBox(draft, ExtentOf(27));
    return draft;
}

namespace {

// A leaf outline: a stalk of `stalkWidth` for the first `stalkPart` of the
// length, then a blade of `bladeWidth` tapering to a point.
std::function<double(double)> StalkedBlade(double stalkPart, double stalkWidth, double bladeWidth,
                                           double roundness) {
    return [=](double u) {
        if (u >= 1.0) return 0.0;
        if (u <= stalkPart) return stalkWidth;
        double b = (u - stalkPart) / (1.0 - stalkPart);
        double shape = std::pow(std::sin(kPi * std::pow(b, roundness)), 0.8);
        return std::max(stalkWidth * (1.0 - b), bladeWidth * shape);
    };
}

struct Rosette {
    Vec3 crown;
    int leaves;
    double lengthMin, lengthMax;
    double elevationMin, elevationMax;  // radians
    double droop;                       // radians
    double stalkPart, bladeWidth, roundness;
    double fold;
};

// Leaves with a stalk and a pointed tip from one crown, each of 4 r - 2
// triangles for r spine segments.
void AddRosette(Draft& draft, Rng& rng, const Rosette& plant, const std::vector<int>& segments) {
    for (int i = 0; i < plant.leaves; ++i) {
        ArchedLeaf leaf;
        double a = 2.0 * kPi * (i * 0.618034 + rng.Range(0.0, 0.1));
        leaf.base = plant.crown + Vec3{0.3 * std::cos(a), 0.3 * std::sin(a), 0.0};
        leaf.azimuth = a;
        // Inner leaves stand up, outer ones arch out.
        double k = rng.Uniform();
        leaf.elevation = Lerp(plant.elevationMax, plant.elevationMin, k);
        leaf.droop = plant.droop * rng.Range(0.7, 1.3);
        leaf.droopPower = 1.6;
        leaf.curl = rng.Around(0.0, 0.3);
        leaf.roll = rng.Around(0.0, 0.5);
        leaf.length = Lerp(plant.lengthMax, plant.lengthMin, k) * rng.Range(0.9, 1.1);
        leaf.points = segments[i] + 1;
        leaf.halfWidth = StalkedBlade(plant.stalkPart, 0.16,
                                      plant.bladeWidth * rng.Range(0.85, 1.15), plant.roundness);
        LeafShape shape;
        shape.points = ArchedSpine(leaf);
        shape.fold = plant.fold;
        shape.facing = ViewerSide();
        AddLeaf(draft, shape);
    }
}

// Spine segments for `leaves` leaves of 4 r - 2 triangles making `triangles`.
std::vector<int> LeafSegments(int triangles, int leaves, Rng& rng) {
    return SplitEvenly((triangles + 2 * leaves) / 4, leaves, rng);
}

}  // namespace

Draft BuildLeafyPlant(int number) {
    Rng rng(SeedFor(number));
    Draft draft;
    const int triangles = kMeshVertexCounts[number] / 3;
    std::vector<Rosette> plants;
    if (number == 35) {
        // Three tall sword plants side by side.
        plants = {{{0.0, 0.0, 0.0},
                   14,
                   36,
                   50,
                   Radians(68),
                   Radians(89),
                   Radians(35),
                   0.3,
                   3.4,
                   0.8,
                   Radians(16)},
                  {{12.0, 7.0, 0.0},
                   14,
                   30,
                   42,
                   Radians(66),
                   Radians(89),
                   Radians(35),
                   0.3,
                   3.2,
                   0.8,
                   Radians(16)},
                  {{22.0, 2.0, 0.0},
                   14,
                   26,
                   36,
                   Radians(66),
                   Radians(89),
                   Radians(35),
                   0.3,
                   3.2,
                   0.8,
                   Radians(16)}};
    } else if (number == 36) {
        // Two sword plants, one behind the other.
        plants = {{{0.0, 0.0, 0.0},
                   18,
                   30,
                   40,
                   Radians(68),
                   Radians(89),
                   Radians(35),
                   0.3,
                   3.2,
                   0.8,
                   Radians(16)},
                  {{2.0, 8.0, 0.0},
                   18,
                   24,
                   34,
                   Radians(66),
                   Radians(89),
                   Radians(35),
                   0.3,
                   3.0,
                   0.8,
                   Radians(16)}};
    } else if (number == 37) {
        plants = {{{0.0, 0.0, 0.0},
                   30,
                   24,
                   32,
                   Radians(62),
                   Radians(89),
                   Radians(40),
                   0.3,
                   3.2,
                   0.8,
                   Radians(16)}};
    } else {
        // A small plant with broad, rounded leaves on long stalks.
        plants = {{{0.0, 0.0, 0.0},
                   15,
                   15,
                   21,
                   Radians(55),
                   Radians(88),
                   Radians(45),
                   0.4,
                   3.2,
                   0.6,
                   Radians(12)}};
    }
    int leaves = 0;
    for (const auto& p : plants) leaves += p.leaves;
    std::vector<int> segments = LeafSegments(triangles, leaves, rng);
    size_t next = 0;
    for (const auto& p : plants) {
        std::vector<int> own(segments.begin() + next, segments.begin() + next + p.leaves);
        next += p.leaves;
        AddRosette(draft, rng, p, own);
    }
    FitToBox(draft, ExtentOf(number));
    return draft;
}

Draft BuildPandanus(int number) {
    Rng rng(SeedFor(number));
    Draft draft;
    // 24 long, folded strap leaves in a spiral up a short trunk, each of
    // 4 r - 2 triangles: the young ones in the middle stand up, the old ones
    // outside arch over and hang down like a fountain.
    const int leaves = 24;
    std::vector<int> segments = LeafSegments(kMeshVertexCounts[number] / 3, leaves, rng);
    // The two smaller plants are younger: shorter leaves that hang less.
    const double age = number == 40 ? 1.0 : 0.7;
    for (int i = 0; i < leaves; ++i) {
        ArchedLeaf leaf;
        double a = 2.0 * kPi * i * 0.382 + rng.Around(0.0, 0.1);
        double k = 1.0 - static_cast<double>(i) / (leaves - 1);
        leaf.base = {0.3 * std::cos(a), 0.3 * std::sin(a), 2.5 * (1.0 - k)};
        leaf.azimuth = a;
        leaf.elevation = Radians(Lerp(88.0, 45.0 + 100.0 * (1.0 - age), k) + rng.Around(0.0, 4.0));
        leaf.droop = Radians(Lerp(30.0, 140.0 * age * age * age, k) + rng.Around(0.0, 10.0));
        leaf.droopPower = 1.1;
        leaf.curl = rng.Around(0.0, 0.25);
        leaf.roll = rng.Around(0.0, 0.3);
        leaf.length = Lerp(15.0, 22.0, k) * rng.Range(0.9, 1.1) * (0.5 + 0.5 * age);
        leaf.points = segments[i] + 1;
        double w = rng.Range(0.8, 1.0);
        leaf.halfWidth = [w](double u) {
            return u >= 1.0 ? 0.0
                            : w * std::min(1.0, 0.5 + 3.0 * u) * std::min(1.0, 3.0 * (1.0 - u));
        };
        LeafShape shape;
        shape.points = ArchedSpine(leaf);
        shape.fold = Radians(35);
        shape.facing = ViewerSide();
        AddLeaf(draft, shape);
    }
    FitToBox(draft, ExtentOf(number));
    return draft;
}

Draft BuildLeafCarpet() {
    Rng rng(SeedFor(31));
    const Box& box = ExtentOf(31);
    Draft draft;
    // 104 heart-shaped leaves, each of 28 triangles (8 spine segments,
    // pointed at both ends, with a midrib), overlapping like shingles over
    // the front of the floor, each leaning back so that its upper side faces
    // the camera. They grow on a jittered grid, leaving room for the grass
    // tufts that stand among them.
    struct Spot {
        double x, y, depth;
    };
    std::vector<Spot> spots;
    const int across = 16, rows = 10;
    for (int row = 0; row < rows; ++row) {
        double depth = (row + 0.5) / rows;
        for (int i = 0; i < across; ++i) {
            double x =
                Lerp(box.min.x + 3.0, box.max.x - 3.0, (i + 0.5 * (row % 2) + 0.25) / across);
            double y = Lerp(box.min.y + 2.0, box.max.y - 3.0, depth);
            bool clear = true;
            for (int tuft = 15; tuft <= 23; ++tuft) {
                const Box& t = ExtentOf(tuft);
                double dx = x - 0.5 * (t.min.x + t.max.x), dy = y - 0.5 * (t.min.y + t.max.y);
                if (dx * dx + dy * dy < 4.5 * 4.5) clear = false;
            }
            if (clear) spots.push_back({x, y, depth});
        }
    }
    const int leaves = 104;
    // Keep 104 spots, dropping others at random.
    while (static_cast<int>(spots.size()) > leaves)
        spots.erase(spots.begin() + rng.Below(static_cast<int>(spots.size())));
    for (const Spot& spot : spots) {
        // Further back, the leaves climb over each other and stand higher.
        const double depth = spot.depth;
        ArchedLeaf leaf;
        leaf.base = {spot.x + rng.Around(0.0, 1.8), spot.y + rng.Around(0.0, 1.0),
                     0.15 + 2.8 * depth * depth + rng.Range(0.0, 0.4)};
        leaf.azimuth = kPi / 2 + rng.Around(0.0, 1.4);
        leaf.elevation = Radians(rng.Range(8.0, 25.0) + 20.0 * depth);
        leaf.droop = Radians(rng.Range(30.0, 60.0));
        leaf.roll = rng.Around(0.0, 0.4);
        leaf.length = rng.Range(5.2, 7.4);
        leaf.points = 9;
        double w = leaf.length * rng.Range(0.34, 0.42);
        leaf.halfWidth = [w](double u) {
            if (u <= 0.0 || u >= 1.0) return 0.0;
            // Broad near the stalk, pointed at the tip: peak 1 at u = 0.36.
            return w * std::pow(u / 0.36, 0.45) * std::pow((1.0 - u) / 0.64, 0.8);
        };
        LeafShape shape;
        shape.points = ArchedSpine(leaf);
        shape.fold = Radians(15);
        shape.facing = {0.0, -0.3, 1.0};
        AddLeaf(draft, shape);
    }
    FitToBoxXY(draft, box);
    // Lay the leaves on the floor: their heights are above the sand beneath.
    draft.MovePoints([](Vec3 p) {
        return Vec3{p.x, p.y, FloorHeight(p.x, p.y) + std::max(p.z, 0.12)};
    });
    return draft;
}
