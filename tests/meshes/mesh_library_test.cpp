/*
 * Checks the built-in mesh table against the geometry the scene depends on. It covers vertex
 * counts and extents, arrays that stay inside the linked float block, and unit normals that agree
 * with triangle winding. It also checks outward winding of closed meshes, side-projected fish
 * skins, and sane texture spans. Meshes are unindexed triangle lists, so every test steps through
 * vertices in threes. The Vec helpers compute in double, and Range keeps the minimum and maximum
 * of one component over all of a mesh's vertices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/mesh.h"

// The generated block the mesh table reads in place.
extern "C" const float interlude_meshes_data[];
// A size in bytes, which is why the end pointer divides it by sizeof(float).
extern "C" const int32_t interlude_meshes_size;

namespace {

struct Expected {
    int number;
    int32_t vertices;
    float extent[6];  // x, y and z, each from - to
};

// Vertex counts and extents the show is built around.
const Expected kExpected[] = {
    {1, 36, {-56.0f, 61.5f, 39.5f, 43.1f, 0.0f, 64.7f}},
    {2, 672, {4.7f, 23.8f, 0.1f, 10.6f, -3.6f, 5.5f}},
    {3, 912, {12.1f, 34.3f, -9.9f, 11.6f, -2.8f, 6.4f}},
    {4, 3024, {-4.8f, 6.5f, -3.6f, 3.7f, -1.1f, 1.1f}},
    {5, 3024, {-3.6f, 3.5f, -2.3f, 2.3f, -0.3f, 0.4f}},
    {6, 444, {-36.5f, -19.3f, 19.8f, 29.6f, 0.0f, 8.4f}},
    {7, 8256, {-2.5f, 3.3f, -1.5f, 1.5f, -0.4f, 0.4f}},
    {8, 1602, {-2.8f, 3.1f, -0.8f, 1.1f, -0.4f, 0.3f}},
    {9, 219, {16.5f, 25.0f, 21.9f, 30.4f, -0.8f, 1.1f}},
    {10, 1986, {-4.1f, 5.7f, -1.6f, 2.4f, -0.6f, 0.6f}},
    {11, 210, {-38.8f, -32.6f, 14.6f, 20.3f, -0.6f, 1.8f}},
    {12, 210, {-23.9f, -18.1f, 15.2f, 21.1f, -0.6f, 1.8f}},
    {13, 210, {-22.0f, -16.6f, 12.5f, 19.1f, -0.6f, 1.8f}},
    {14, 210, {-18.4f, -6.0f, 13.3f, 22.5f, 0.2f, 4.6f}},
    {15, 210, {5.1f, 10.8f, 3.0f, 9.1f, -0.6f, 1.8f}},
    {16, 210, {-19.9f, -13.7f, -8.2f, -2.5f, -0.6f, 1.8f}},
    {17, 210, {-15.5f, -9.3f, -11.3f, -5.7f, -0.6f, 1.8f}},
    {18, 210, {-11.6f, -4.9f, -8.7f, -3.3f, -0.6f, 1.8f}},
    {19, 210, {-2.8f, 3.3f, -7.7f, -2.0f, -0.6f, 1.8f}},
    {20, 210, {1.4f, 7.6f, -11.4f, -5.8f, -0.6f, 1.8f}},
    {21, 210, {3.2f, 9.4f, -6.3f, -0.7f, -0.6f, 1.8f}},
    {22, 210, {10.2f, 16.9f, -3.6f, 1.8f, -0.6f, 1.8f}},
    {23, 210, {9.7f, 15.4f, -7.0f, -0.9f, -0.6f, 1.8f}},
    {24, 210, {-15.0f, -9.1f, 15.2f, 21.1f, -0.6f, 1.8f}},
    {25, 900, {-37.7f, -26.5f, 9.4f, 23.9f, -5.8f, 18.8f}},
    {26, 900, {19.4f, 31.8f, 12.8f, 25.3f, -5.8f, 18.8f}},
    {27, 3600, {40.7f, 54.2f, 18.0f, 29.6f, -0.1f, 46.4f}},
    {28, 900, {47.1f, 58.2f, 16.1f, 30.6f, -5.8f, 18.8f}},
    {29, 900, {-29.9f, -17.8f, -3.6f, 9.3f, -5.8f, 18.8f}},
    {30, 900, {-2.9f, 11.3f, -2.9f, 8.8f, -5.8f, 18.8f}},
    {31, 8736, {-39.9f, 45.0f, -18.3f, 10.1f, -2.7f, 6.1f}},
    {32, 36, {-56.7f, -55.6f, -22.1f, 43.4f, -3.1f, 65.0f}},
    {33, 348, {-36.8f, -28.6f, -5.3f, 2.8f, -0.2f, 2.7f}},
    {34, 1224, {-55.3f, 59.8f, -22.2f, 35.3f, -3.6f, 1.7f}},
    {35, 10620, {-7.7f, 28.3f, 0.0f, 24.2f, -1.0f, 51.0f}},
    {36, 10620, {-51.6f, -32.1f, 6.3f, 29.2f, -0.8f, 37.5f}},
    {37, 10620, {19.2f, 40.7f, 8.5f, 29.6f, -0.6f, 29.2f}},
    {38, 2010, {-23.7f, -7.3f, 9.2f, 26.5f, -0.4f, 18.7f}},
    {39, 2010, {-51.2f, -34.8f, -6.4f, 10.9f, -0.4f, 18.7f}},
    {40, 3384, {-27.9f, -5.2f, 11.5f, 31.7f, 0.9f, 23.3f}},
    {41, 3384, {0.3f, 15.6f, 11.4f, 24.0f, -0.7f, 16.3f}},
    {42, 3384, {12.3f, 26.4f, 16.7f, 32.7f, -1.4f, 15.6f}},
    {43, 36, {60.1f, 61.2f, -22.8f, 42.7f, -3.1f, 65.0f}},
    {44, 219, {-12.2f, 6.9f, 10.8f, 29.1f, -0.1f, 7.7f}},
    {45, 219, {6.1f, 19.7f, 12.6f, 26.7f, -1.0f, 6.8f}},
    {46, 348, {4.1f, 12.9f, 7.9f, 15.5f, -0.2f, 2.7f}},
    {47, 219, {-22.2f, -13.4f, 15.6f, 24.0f, -0.1f, 1.8f}},
    {48, 348, {20.6f, 25.4f, 15.5f, 21.5f, 0.0f, 2.5f}},
    {49, 219, {-51.2f, -37.8f, -4.3f, 10.4f, -3.6f, 7.1f}},
    {50, 4680, {-55.1f, 60.2f, 22.2f, 41.5f, -0.4f, 24.8f}},
    {51, 1620, {-9.2f, 2.5f, 11.8f, 24.0f, 5.4f, 8.7f}},
    {52, 1986, {-4.1f, 5.7f, -1.6f, 2.4f, -0.6f, 0.6f}},
};

// Their texture coordinates follow the side-projection rule checked below, so the span test skips
// them.
const int kFish[] = {4, 5, 7, 8, 10, 52};
// Meshes that enclose a volume: box panels and panes, wood, the chest, the
// pebble rocks, the starfish and the fish.
const int kClosed[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 32, 33, 43, 46, 48, 51, 52};

// Double precision keeps sums over thousands of triangles, such as the signed volume, from
// drifting.
struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Arrays are tightly packed: vertex i's three floats start at 3 * i.
Vec Position(const Mesh& m, int i) {
    return {m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]};
}
Vec Normal(const Mesh& m, int i) {
    return {m.normals[3 * i], m.normals[3 * i + 1], m.normals[3 * i + 2]};
}

struct Range {
    // Starts inverted, so the first value taken sets both bounds.
    float lo = 1e30f, hi = -1e30f;
    void Take(float v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// Stride is the number of floats per vertex (3 for positions and normals, 2 for texture
// coordinates), and axis selects the component within a vertex.
Range AxisRange(const Mesh& m, const float* array, int stride, int axis) {
    Range r;
    for (int i = 0; i < m.vertexCount; ++i) r.Take(array[stride * i + axis]);
    return r;
}

TEST(MeshLibrary, EveryMeshHasItsVertexCountAndLiesWhereTheSetExpectsIt) {
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.number);
        const Mesh& m = MeshByNumber(e.number);
        // An ASSERT inside the loop ends the whole test, so no extents are checked against a
        // vertex count that is already wrong.
        ASSERT_EQ(m.vertexCount, e.vertices);
        ASSERT_NE(m.positions, nullptr);
        for (int axis = 0; axis < 3; ++axis) {
            Range r = AxisRange(m, m.positions, 3, axis);
            float lo = e.extent[2 * axis], hi = e.extent[2 * axis + 1];
            // Within 10 % of the expected size on that axis, or one unit.
            float slack = std::max(1.0f, 0.1f * (hi - lo));
            EXPECT_NEAR(r.lo, lo, slack) << "axis " << axis;
            EXPECT_NEAR(r.hi, hi, slack) << "axis " << axis;
        }
    }
}

TEST(MeshLibrary, ArraysLieInsideTheLinkedBlockAndOtherNumbersAreEmpty) {
    const float* begin = interlude_meshes_data;
    const float* end = interlude_meshes_data + interlude_meshes_size / sizeof(float);
    // The linked block's byte size must equal the float count the table was built with.
    EXPECT_EQ(static_cast<size_t>(interlude_meshes_size), kMeshBlockFloats * sizeof(float));
    for (int n = 1; n <= kMeshCount; ++n) {
        SCOPED_TRACE(n);
        const Mesh& m = MeshByNumber(n);
        for (auto [array, width] : {std::pair{m.positions, 3}, {m.normals, 3}, {m.texcoords, 2}}) {
            EXPECT_GE(array, begin);
            // Checks the last vertex of each array, not just its start, against the end of the
            // block.
            EXPECT_LE(array + width * m.vertexCount, end);
        }
    }
    // Numbers outside the table give an empty mesh rather than failing.
    for (int n : {-1, 0, 53}) EXPECT_EQ(MeshByNumber(n).vertexCount, 0) << n;
}

TEST(MeshLibrary, NormalsHaveUnitLengthAndFaceTheirTrianglesFront) {
    for (int n = 1; n <= kMeshCount; ++n) {
        SCOPED_TRACE(n);
        const Mesh& m = MeshByNumber(n);
        int bad = 0;
        for (int i = 0; i < m.vertexCount; i += 3) {
            // The cross product of the two edges from vertex i points to the side from which the
            // triangle's vertices run counterclockwise.
            Vec face = Cross(Sub(Position(m, i + 1), Position(m, i)),
                             Sub(Position(m, i + 2), Position(m, i)));
            // Collinear points give a zero cross product, which would also make every dot product
            // below zero.
            ASSERT_GT(Dot(face, face), 0.0) << "degenerate triangle at vertex " << i;
            for (int k = i; k < i + 3; ++k) {
                Vec nk = Normal(m, k);
                ASSERT_NEAR(std::sqrt(Dot(nk, nk)), 1.0, 1e-5) << "vertex " << k;
                // Counted instead of asserted, so a failing mesh reports all of its wrongly facing
                // normals at once.
                if (Dot(nk, face) <= 0.0) ++bad;
            }
        }
        EXPECT_EQ(bad, 0);
    }
}

TEST(MeshLibrary, ClosedMeshesAreWoundSoTheirNormalsFaceOut) {
    for (int n : kClosed) {
        SCOPED_TRACE(n);
        const Mesh& m = MeshByNumber(n);
        double volume = 0.0;
        for (int i = 0; i < m.vertexCount; i += 3) {
            // Sums the signed volumes of the tetrahedra each triangle forms with the origin. For a
            // closed surface the total does not depend on the origin and is positive only when the
            // triangles wind counterclockwise as seen from outside.
            volume += Dot(Position(m, i), Cross(Position(m, i + 1), Position(m, i + 2))) / 6.0;
        }
        EXPECT_GT(volume, 0.0);
    }
    // The floor faces up; the open rocks face away from the middle of their base.
    const Mesh& floor = MeshByNumber(34);
    // Every floor normal has to point up, not just most of them.
    for (int i = 0; i < floor.vertexCount; ++i) ASSERT_GT(Normal(floor, i).z, 0.0) << i;
    for (int n : {9, 44, 45, 47, 49}) {
        SCOPED_TRACE(n);
        const Mesh& m = MeshByNumber(n);
        Range x = AxisRange(m, m.positions, 3, 0), y = AxisRange(m, m.positions, 3, 1),
              z = AxisRange(m, m.positions, 3, 2);
        // The reference point is the centre of the rock's x-y box, at its lowest z.
        Vec base{0.5 * (x.lo + x.hi), 0.5 * (y.lo + y.hi), z.lo};
        int inward = 0;
        for (int i = 0; i < m.vertexCount; ++i) {
            if (Dot(Normal(m, i), Sub(Position(m, i), base)) <= 0.0) ++inward;
        }
        // Integer division: a 219-vertex rock allows at most 10 normals that point back toward its
        // base.
        EXPECT_LT(inward, m.vertexCount / 20);
    }
}

TEST(MeshLibrary, FishWearASideViewOfTheirSkin) {
    for (int n : kFish) {
        SCOPED_TRACE(n);
        const Mesh& m = MeshByNumber(n);
        Range x = AxisRange(m, m.positions, 3, 0), y = AxisRange(m, m.positions, 3, 1);
        // The goldfish's twin wears only the middle band of its picture.
        const float s0 = n == 52 ? 0.42f : 0.0f, s1 = n == 52 ? 0.73f : 1.0f;
        for (int i = 0; i < m.vertexCount; ++i) {
            Vec p = Position(m, i);
            float s = m.texcoords[2 * i], t = m.texcoords[2 * i + 1];
            ASSERT_NEAR(s, s0 + (s1 - s0) * (p.x - x.lo) / (x.hi - x.lo), 1e-4) << i;
            ASSERT_NEAR(t, (y.hi - p.y) / (y.hi - y.lo), 1e-4) << i;
            ASSERT_TRUE(s >= s0 && s <= s1 && t >= 0.0f && t <= 1.0f) << i;
        }
        // The head, at -x, is blunt and thick; the tail fin, at +x, is flat.
        float head = 0.0f, tail = 0.0f;
        for (int i = 0; i < m.vertexCount; ++i) {
            Vec p = Position(m, i);
            // Runs from 0 at x.lo to 1 at x.hi. The head is taken as the first fifth, the tail as
            // the last 15 %, and the largest |z| in each stands for its thickness.
            double along = (p.x - x.lo) / (x.hi - x.lo);
            if (along < 0.2) head = std::max(head, static_cast<float>(std::fabs(p.z)));
            if (along > 0.85) tail = std::max(tail, static_cast<float>(std::fabs(p.z)));
        }
        EXPECT_GT(head, 2.0f * tail);
    }
}

TEST(MeshLibrary, SetMeshesMapTheirPicturesWithoutCollapse) {
    for (int n = 1; n <= kMeshCount; ++n) {
        // The fish are skipped because their mapping was checked exactly in the test above.
        if (std::find(std::begin(kFish), std::end(kFish), n) != std::end(kFish)) continue;
        SCOPED_TRACE(n);
        const Mesh& m = MeshByNumber(n);
        Range s = AxisRange(m, m.texcoords, 2, 0), t = AxisRange(m, m.texcoords, 2, 1);
        ASSERT_TRUE(std::isfinite(s.lo) && std::isfinite(s.hi) && std::isfinite(t.lo) &&
                    std::isfinite(t.hi));
        // Some of the picture shows on every mesh, and no mesh smears a
        // repeating picture over thousands of repeats.
        EXPECT_GT(s.hi - s.lo, 0.05f);
        EXPECT_GT(t.hi - t.lo, 0.05f);
        // The upper bound rules out coordinates that repeat a picture hundreds of times over a
        // mesh.
        EXPECT_LT(s.hi - s.lo, 100.0f);
        EXPECT_LT(t.hi - t.lo, 100.0f);
    }
    // The panel and the panes show their whole picture once.
    for (int n : {1, 32, 43}) {
        const Mesh& m = MeshByNumber(n);
        Range s = AxisRange(m, m.texcoords, 2, 0), t = AxisRange(m, m.texcoords, 2, 1);
        // Exact comparison: these three meshes must map precisely 0 to 1 on both axes.
        EXPECT_EQ(s.lo, 0.0f) << n;
        EXPECT_EQ(s.hi, 1.0f) << n;
        EXPECT_EQ(t.lo, 0.0f) << n;
        EXPECT_EQ(t.hi, 1.0f) << n;
    }
}

TEST(MeshLibrary, GoldfishTwinHasTheGoldfishShapeAndItsOwnTextureCoordinates) {
    const Mesh& goldfish = MeshByNumber(10);
    const Mesh& twin = MeshByNumber(52);
    ASSERT_EQ(twin.vertexCount, goldfish.vertexCount);
    double farthest = 0.0;
    for (int i = 0; i < twin.vertexCount; ++i) {
        Vec d = Sub(Position(twin, i), Position(goldfish, i));
        farthest = std::max(farthest, std::sqrt(Dot(d, d)));
    }
    // The twin's vertices must match the goldfish's in the same order, each within 0.11 units.
    EXPECT_LE(farthest, 0.11);
    // Compares only the array addresses: the twin must have its own texture-coordinate array,
    // whatever values it holds.
    EXPECT_NE(twin.texcoords, goldfish.texcoords);
}

}  // namespace
