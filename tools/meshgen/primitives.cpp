/*
 * Builders that each open a surface on the draft, add points with texture coordinates through
 * `Surface::Add` (which returns an index), and join them with `Quad` or `Triangle`. Each
 * `...Triangles` function mirrors how many triangles its builder emits, so a change to one must be
 * matched in the other. Winding decides which way faces point; `AddLeaf` also checks it against a
 * requested side and flips when needed.
 */
#include "primitives.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void AddBox(Draft& draft, const Box& box, const BoxTexcoord& texcoord, unsigned faces) {
    const Vec3 a = box.min, b = box.max;
    const Vec3 dx{b.x - a.x, 0, 0}, dy{0, b.y - a.y, 0}, dz{0, 0, b.z - a.z};
    // Corner, then the u and v edges, with u x v facing out.
    const Vec3 frames[kBoxFaces][3] = {
        {{a.x, a.y, a.z}, dx, dz},   // front, -y
        {{b.x, b.y, a.z}, -dx, dz},  // back, +y
        {{a.x, b.y, a.z}, -dy, dz},  // left, -x
        {{b.x, a.y, a.z}, dy, dz},   // right, +x
        {{a.x, a.y, b.z}, dx, dy},   // top, +z
        {{a.x, b.y, a.z}, dx, -dy},  // bottom, -z
    };
    for (int face = 0; face < kBoxFaces; ++face) {
        // Bit `face` of the mask selects the face; the default 0x3f keeps all six.
        if (!(faces & (1u << face))) continue;
        const Vec3 o = frames[face][0], u = frames[face][1], v = frames[face][2];
        Surface& s = draft.NewSurface();
        // Corners go o, o+u, o+u+v, o+v, counter-clockwise seen from outside. For the front face
        // dx x dz points along -y.
        int c0 = s.Add(o, texcoord(face, 0, 0));
        int c1 = s.Add(o + u, texcoord(face, 1, 0));
        int c2 = s.Add(o + u + v, texcoord(face, 1, 1));
        int c3 = s.Add(o + v, texcoord(face, 0, 1));
        s.Quad(c0, c1, c2, c3);
    }
}

void AddGrid(Draft& draft, int nu, int nv, const std::function<Vec3(double u, double v)>& point,
             const std::function<Vec2(double u, double v)>& texcoord) {
    Surface& s = draft.NewSurface();
    // Row-major, with nv + 1 points per row because the grid has one more point than quads each
    // way; with nv = 4, (1, 0) is index 5.
    auto index = [nv](int i, int j) { return i * (nv + 1) + j; };
    for (int i = 0; i <= nu; ++i) {
        for (int j = 0; j <= nv; ++j) {
            double u = static_cast<double>(i) / nu, v = static_cast<double>(j) / nv;
            s.Add(point(u, v), texcoord(u, v));
        }
    }
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
            // Alternate the diagonals so that a bent grid shades evenly.
            if ((i + j) % 2 == 0) {
                s.Quad(a, b, c, d);
            } else {
                s.Quad(b, c, d, a);
            }
        }
    }
}

int RingSurfaceTriangles(const RingSurfaceShape& shape) {
    int count = 0;
    // A pole fans one triangle per segment of its ring. A ring pair with m and n segments zips
    // into m + n triangles. Segments {4, 6, 6} with both poles give 4 + 10 + 12 + 6 = 32.
    if (shape.firstPole) count += shape.segments.front();
    for (size_t i = 0; i + 1 < shape.segments.size(); ++i) {
        count += shape.segments[i] + shape.segments[i + 1];
    }
    if (shape.lastPole) count += shape.segments.back();
    return count;
}

void AddRingSurface(Draft& draft, const RingSurfaceShape& shape,
                    const std::function<Vec3(double along, double around)>& point,
                    const std::function<Vec2(double along, double around)>& texcoord) {
    assert(shape.segments.size() == shape.along.size() && shape.along.size() == shape.twist.size());
    Surface& s = draft.NewSurface();
    const size_t rings = shape.segments.size();
    // Each ring repeats its first point at the end, one turn on, so the
    // texture does not wrap back across the seam.
    std::vector<std::vector<int>> ringPoints(rings);
    // j = segments gives twist + 1, the seam copy of point 0.
    auto around = [&](size_t ring, int j) {
        return shape.twist[ring] + static_cast<double>(j) / shape.segments[ring];
    };
    for (size_t r = 0; r < rings; ++r) {
        for (int j = 0; j <= shape.segments[r]; ++j) {
            double a = around(r, j);
            ringPoints[r].push_back(s.Add(point(shape.along[r], a), texcoord(shape.along[r], a)));
        }
    }
    if (shape.firstPole) {
        for (int j = 0; j < shape.segments[0]; ++j) {
            // Each fan triangle gets its own pole vertex at the middle of its segment, so its
            // texture coordinate follows that segment.
            double a = around(0, j) + 0.5 / shape.segments[0];
            int pole = s.Add(point(0.0, a), texcoord(0.0, a));
            s.Triangle(pole, ringPoints[0][j], ringPoints[0][j + 1]);
        }
    }
    for (size_t r = 0; r + 1 < rings; ++r) {
        const std::vector<int>& upper = ringPoints[r];
        const std::vector<int>& lower = ringPoints[r + 1];
        const int m = shape.segments[r], n = shape.segments[r + 1];
        int p = 0, q = 0;
        // Zip the two rings together, always advancing the one whose next
        // point comes first around the axis.
        while (p < m || q < n) {
            // Once the lower ring is used up only the upper can advance; ties go to the upper.
            // Every pass emits one triangle, m + n in all, matching `RingSurfaceTriangles`.
            bool advanceUpper = q == n || (p < m && around(r, p + 1) <= around(r + 1, q + 1));
            if (advanceUpper) {
                s.Triangle(upper[p], lower[q], upper[p + 1]);
                ++p;
            } else {
                s.Triangle(upper[p], lower[q], lower[q + 1]);
                ++q;
            }
        }
    }
    if (shape.lastPole) {
        const size_t last = rings - 1;
        for (int j = 0; j < shape.segments[last]; ++j) {
            double a = around(last, j) + 0.5 / shape.segments[last];
            int pole = s.Add(point(1.0, a), texcoord(1.0, a));
            // The ring point comes before the pole here, the reverse of the first fan, so that
            // both ends face the same way as the band.
            s.Triangle(ringPoints[last][j], pole, ringPoints[last][j + 1]);
        }
    }
}

int TubeTriangles(int points, int sides, int caps) {
    // Each of the points - 1 bands is `sides` quads of two triangles; each cap is a fan of `sides`
    // triangles.
    return 2 * sides * (points - 1) + caps * sides;
}

void AddTube(Draft& draft, const std::vector<Vec3>& path, int sides, bool capStart, bool capEnd,
             double tile, const std::function<double(int ring, double around)>& radius) {
    const int n = static_cast<int>(path.size());
    // Frames carried along the path without twisting (parallel transport).
    std::vector<Vec3> tangents(n), normals(n), binormals(n);
    for (int i = 0; i < n; ++i) {
        Vec3 d = path[std::min(i + 1, n - 1)] - path[std::max(i - 1, 0)];
        tangents[i] = Normalize(d);
    }
    // The seed is picked away from the tangent so the cross product below cannot vanish.
    Vec3 seed = std::fabs(tangents[0].z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    // (t x seed) x t is the part of the seed square to the tangent.
    normals[0] = Normalize(Cross(Cross(tangents[0], seed), tangents[0]));
    for (int i = 1; i < n; ++i) {
        Vec3 n0 = normals[i - 1];
        // Projecting the previous normal onto the new tangent's plane carries the frame along
        // without spinning it.
        Vec3 projected = n0 - tangents[i] * Dot(n0, tangents[i]);
        normals[i] = Normalize(projected);
    }
    for (int i = 0; i < n; ++i) binormals[i] = Cross(tangents[i], normals[i]);

    Surface& side = draft.NewSurface();
    std::vector<std::vector<int>> rings(n);
    std::vector<std::vector<Vec3>> ringPositions(n);
    double length = 0.0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) length += Length(path[i] - path[i - 1]);
        double meanRadius = 0.0;
        for (int k = 0; k < sides; ++k) meanRadius += radius(i, static_cast<double>(k) / sides);
        // The mean radius over the distinct points scales texture s, so that with radius 0.5 and
        // tile 1, s runs from 0 to about 3.14 around.
        meanRadius /= sides;
        for (int k = 0; k <= sides; ++k) {
            double around = static_cast<double>(k) / sides;
            double angle = 2.0 * kPi * around;
            Vec3 p = path[i] + (normals[i] * std::cos(angle) + binormals[i] * std::sin(angle)) *
                                   radius(i, k == sides ? 0.0 : around);
            ringPositions[i].push_back(p);
            rings[i].push_back(
                side.Add(p, {around * 2.0 * kPi * meanRadius / tile, length / tile}));
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        for (int k = 0; k < sides; ++k) {
            // Each quad joins points k and k+1 of one ring to the same two points of the next.
            side.Quad(rings[i][k], rings[i][k + 1], rings[i + 1][k + 1], rings[i + 1][k]);
        }
    }
    auto cap = [&](int i, bool atEnd) {
        Surface& s = draft.NewSurface();
        Vec3 centre;
        for (int k = 0; k < sides; ++k) centre += ringPositions[i][k];
        // Averages only the `sides` distinct points; the seam copy would count point 0 twice.
        centre = centre * (1.0 / sides);
        auto planar = [&](Vec3 p) {
            Vec3 d = p - path[i];
            // Coordinates are projected onto the ring's own frame and scaled by `tile`, so the
            // cap's texture lies flat.
            return Vec2{Dot(d, normals[i]) / tile, Dot(d, binormals[i]) / tile};
        };
        int c = s.Add(centre, planar(centre));
        std::vector<int> rim;
        for (int k = 0; k <= sides; ++k)
            rim.push_back(s.Add(ringPositions[i][k], planar(ringPositions[i][k])));
        for (int k = 0; k < sides; ++k) {
            if (atEnd) {
                s.Triangle(c, rim[k], rim[k + 1]);
            } else {
                // The two caps wind opposite ways because they look out of opposite ends of the
                // tube.
                s.Triangle(c, rim[k + 1], rim[k]);
            }
        }
    };
    if (capStart) cap(0, false);
    if (capEnd) cap(n - 1, true);
}

int LeafTriangles(int points, bool midrib, bool pointedBase, bool pointedTip) {
    // Five points with a midrib and both ends pointed give strip 8 - 2 = 6, so 12 triangles.
    int strip = 2 * (points - 1) - (pointedBase ? 1 : 0) - (pointedTip ? 1 : 0);
    return midrib ? 2 * strip : strip;
}

void AddLeaf(Draft& draft, const LeafShape& shape) {
    Surface& s = draft.NewSurface();
    const size_t n = shape.points.size();
    double maxWidth = 0.0;
    // The widest half-width sets the s scale, so only the widest point reaches the rectangle's
    // side edges.
    for (const auto& p : shape.points) maxWidth = std::max(maxWidth, p.halfWidth);
    std::vector<double> along(n, 0.0);
    for (size_t i = 1; i < n; ++i) {
        // Arc length along the spine, so t spreads evenly even when spine points are unevenly
        // spaced.
        along[i] = along[i - 1] + Length(shape.points[i].spine - shape.points[i - 1].spine);
    }
    auto texcoord = [&](size_t i, double lateral) {
        return Vec2{shape.s0 + shape.sWidth * (0.5 + 0.5 * lateral / maxWidth),
                    shape.t0 + shape.tHeight * (1.0 - along[i] / along[n - 1])};
    };
    std::vector<int> left(n), mid(n), right(n);
    // Folding keeps each edge halfWidth from the spine: the side part shrinks by cos(fold) and the
    // rise along `up` is sin(fold).
    const double c = std::cos(shape.fold), sn = std::sin(shape.fold);
    for (size_t i = 0; i < n; ++i) {
        const LeafPoint& p = shape.points[i];
        if (p.halfWidth <= 0.0) {
            // A zero-width point shares one vertex for left, mid and right, closing the strip to a
            // point.
            left[i] = mid[i] = right[i] = s.Add(p.spine, texcoord(i, 0.0));
            continue;
        }
        Vec3 lift = p.up * (p.halfWidth * sn);
        left[i] = s.Add(p.spine - p.side * (p.halfWidth * c) + lift, texcoord(i, -p.halfWidth));
        right[i] = s.Add(p.spine + p.side * (p.halfWidth * c) + lift, texcoord(i, p.halfWidth));
        // -1 marks "no midrib vertex"; the quads below read `mid` only when there is a midrib.
        mid[i] = shape.midrib ? s.Add(p.spine, texcoord(i, 0.0)) : -1;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        if (shape.midrib) {
            s.Quad(left[i], mid[i], mid[i + 1], left[i + 1]);
            s.Quad(mid[i], right[i], right[i + 1], mid[i + 1]);
        } else {
            s.Quad(left[i], right[i], right[i + 1], left[i + 1]);
        }
    }
    // When the summed facing points away from the requested side, the whole surface's winding is
    // reversed.
    if (Dot(s.FacingSum(), shape.facing) < 0.0) s.Flip();
}
