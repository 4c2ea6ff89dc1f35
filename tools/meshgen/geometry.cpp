/*
 * Holds the vector rotation, the indexed Surface and Draft containers, fitting a draft into a box,
 * height probing, flattening into plain triangle lists, and the volume check. Builders fill
 * Surfaces through Add, Triangle and Quad and group them in a Draft. FitToBox or FitToBoxXY then
 * rescales the positions into a target box and records the stretch in fitScale. Flatten expands
 * each surface into per-vertex positions, normals and texcoords. Bounds, HeightAt, Flatten and
 * SignedVolume read only points that some triangle uses, while MovePoints and SetTexcoords touch
 * every stored position.
 */
#include "geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>

Vec3 Rotate(Vec3 v, Vec3 axis, double angle) {
    // Rodrigues' formula.
    double c = std::cos(angle);
    double s = std::sin(angle);
    // The part of v along the axis is kept and the part across it turns; for example, (1, 0, 0)
    // turned by 90 degrees about (0, 0, 1) gives c = 0 and s = 1, so the result is Cross(z, x) =
    // (0, 1, 0); an axis that is not unit length scales the result.
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1.0 - c));
}

// Positions and texcoords grow together, so one returned index reads both, and SetTexcoords relies
// on that.
int Surface::Add(Vec3 position, Vec2 texcoord) {
    positions.push_back(position);
    texcoords.push_back(texcoord);
    return static_cast<int>(positions.size()) - 1;
}

void Surface::Triangle(int a, int b, int c) {
    triangles.push_back({a, b, c});
}

void Surface::Quad(int a, int b, int c, int d) {
    // A repeated corner collapses the quad, as at the pole of a ring, and one triangle still keeps
    // the counter-clockwise order; only neighbouring pairs are checked, so a == c still makes two
    // triangles.
    if (a == b || b == c) {
        Triangle(a, c, d);
    } else if (c == d || d == a) {
        Triangle(a, b, c);
    } else {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
}

void Surface::Flip() {
    // Swapping two corners reverses the winding, which negates every face normal and so negates
    // FacingSum.
    for (auto& tri : triangles) std::swap(tri[1], tri[2]);
}

Vec3 Surface::FacingSum() const {
    Vec3 sum;
    for (const auto& tri : triangles) {
        // Each cross product is the face normal scaled by twice the triangle's area, so large
        // triangles weigh more; on a closed surface the sum cancels to about zero, so it tells a
        // side only for open sheets.
        sum += Cross(positions[tri[1]] - positions[tri[0]], positions[tri[2]] - positions[tri[0]]);
    }
    return sum;
}

Surface& Draft::NewSurface() {
    surfaces.emplace_back();
    return surfaces.back();
}

void Draft::Append(const Draft& other) {
    // Appended surfaces stay separate, so they meet the existing ones at hard edges; the other
    // draft's fitScale is not taken over.
    surfaces.insert(surfaces.end(), other.surfaces.begin(), other.surfaces.end());
}

int Draft::TriangleCount() const {
    int count = 0;
    for (const auto& surface : surfaces) count += static_cast<int>(surface.triangles.size());
    return count;
}

Box Draft::Bounds() const {
    const double inf = std::numeric_limits<double>::infinity();
    // The box starts inverted, so the first point sets both corners; a draft without triangles
    // returns it still inverted, with min above max.
    Box box{{inf, inf, inf}, {-inf, -inf, -inf}};
    // Only points that some triangle uses count.
    for (const auto& surface : surfaces) {
        for (const auto& tri : surface.triangles) {
            for (int index : tri) {
                Vec3 p = surface.positions[index];
                box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y),
                           std::min(box.min.z, p.z)};
                box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y),
                           std::max(box.max.z, p.z)};
            }
        }
    }
    return box;
}

void Draft::MovePoints(const std::function<Vec3(Vec3)>& move) {
    for (auto& surface : surfaces) {
        // Every stored position moves, including any that no triangle uses.
        for (auto& p : surface.positions) p = move(p);
    }
}

void Draft::SetTexcoords(const std::function<Vec2(Vec3)>& texcoord) {
    for (auto& surface : surfaces) {
        for (size_t i = 0; i < surface.positions.size(); ++i) {
            // This assumes texcoords has an entry for each position, which holds when vertices
            // come only through Add.
            surface.texcoords[i] = texcoord(surface.positions[i]);
        }
    }
}

namespace {

double MapAxis(double v, double fromMin, double fromMax, double toMin, double toMax) {
    // The line through (fromMin, toMin) and (fromMax, toMax); for example, v = 1 on 0..2 mapped
    // onto 10..20 gives 15; an axis with fromMin equal to fromMax divides by zero.
    return toMin + (v - fromMin) * (toMax - toMin) / (fromMax - fromMin);
}

void Fit(Draft& draft, const Box& target, bool fitZ) {
    // The bounds are taken once, before any point moves, and each axis uses its own ratio, so the
    // shape can stretch unevenly; when z is not fitted, its scale is recorded as 1 and z is left
    // as it is.
    Box from = draft.Bounds();
    draft.fitScale = {(target.max.x - target.min.x) / (from.max.x - from.min.x),
                      (target.max.y - target.min.y) / (from.max.y - from.min.y),
                      fitZ ? (target.max.z - target.min.z) / (from.max.z - from.min.z) : 1.0};
    draft.MovePoints([&](Vec3 p) {
        return Vec3{MapAxis(p.x, from.min.x, from.max.x, target.min.x, target.max.x),
                    MapAxis(p.y, from.min.y, from.max.y, target.min.y, target.max.y),
                    fitZ ? MapAxis(p.z, from.min.z, from.max.z, target.min.z, target.max.z) : p.z};
    });
}

}  // namespace

void FitToBox(Draft& draft, const Box& target) {
    Fit(draft, target, true);
}
void FitToBoxXY(Draft& draft, const Box& target) {
    Fit(draft, target, false);
}

bool HeightAt(const Draft& draft, double x, double y, double* z) {
    bool found = false;
    double best = -std::numeric_limits<double>::infinity();
    for (const auto& surface : draft.surfaces) {
        for (const auto& tri : surface.triangles) {
            Vec3 a = surface.positions[tri[0]];
            Vec3 b = surface.positions[tri[1]];
            Vec3 c = surface.positions[tri[2]];
            // Barycentric coordinates of (x, y) in the triangle's shadow.
            double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
            // A triangle seen edge-on from above has no area in its shadow and cannot give a
            // height.
            if (std::fabs(det) < 1e-12) continue;
            double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / det;
            double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / det;
            double l3 = 1.0 - l1 - l2;
            // The small negative slack lets a point on a shared edge count for both triangles, so
            // probes along seams do not fall through.
            const double slack = -1e-9;
            if (l1 < slack || l2 < slack || l3 < slack) continue;
            double h = l1 * a.z + l2 * b.z + l3 * c.z;
            if (h > best) best = h;
            found = true;
        }
    }
    if (found) *z = best;
    return found;
}

bool Flatten(const Draft& draft, FlatMesh* mesh, const char** reason, int* failedSurface) {
    mesh->positions.clear();
    mesh->normals.clear();
    mesh->texcoords.clear();
    for (const auto& surface : draft.surfaces) {
        *failedSurface = static_cast<int>(&surface - draft.surfaces.data());
        auto key = [](Vec3 p) {
            // Positions are rounded to a millionth, so duplicated seam vertices with different
            // indices share one key and smooth together; for example, x = 0.1234567 becomes
            // 123457.
            const double grid = 1e6;
            return std::make_tuple(std::llround(p.x * grid), std::llround(p.y * grid),
                                   std::llround(p.z * grid));
        };
        // Area-weighted face normals, and the faces around each position.
        std::vector<Vec3> weighted, unit;
        std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<int>> facesAt;
        for (const auto& tri : surface.triangles) {
            Vec3 a = surface.positions[tri[0]];
            Vec3 n = Cross(surface.positions[tri[1]] - a, surface.positions[tri[2]] - a);
            if (Length(n) < 1e-10) {
                *reason = "degenerate triangle";
                return false;
            }
            const int face = static_cast<int>(weighted.size());
            weighted.push_back(n);
            unit.push_back(Normalize(n));
            for (int index : tri) {
                std::vector<int>& faces = facesAt[key(surface.positions[index])];
                // This skips only a repeat of the same face, when one triangle lists a position
                // twice.
                if (faces.empty() || faces.back() != face) faces.push_back(face);
            }
        }
        // A neighbour joins the smoothing when the angle between the face normals is at most the
        // crease angle; a face always includes itself, because its dot product with itself is 1.
        const double crease = std::cos(Radians(surface.creaseDegrees));
        for (size_t f = 0; f < surface.triangles.size(); ++f) {
            for (int index : surface.triangles[f]) {
                Vec3 p = surface.positions[index];
                // Smooth over the neighbours that turn by less than the crease.
                Vec3 sum;
                for (int g : facesAt[key(p)]) {
                    if (Dot(unit[f], unit[g]) >= crease) sum += weighted[g];
                }
                Vec3 n = Normalize(sum);
                // The negated test also rejects a NaN, which arises when the summed normals cancel
                // to zero.
                if (!(Dot(n, unit[f]) > 0.0)) {
                    *reason = "a vertex normal that faces away from its triangle";
                    return false;
                }
                Vec2 uv = surface.texcoords[index];
                // Each triangle becomes three consecutive vertices in triangle order, so
                // VertexCount is three times the triangle count.
                mesh->positions.insert(
                    mesh->positions.end(),
                    {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
                mesh->normals.insert(
                    mesh->normals.end(),
                    {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
                mesh->texcoords.insert(mesh->texcoords.end(),
                                       {static_cast<float>(uv.s), static_cast<float>(uv.t)});
            }
        }
    }
    return true;
}

double SignedVolume(const Draft& draft) {
    double volume = 0.0;
    for (const auto& surface : draft.surfaces) {
        for (const auto& tri : surface.triangles) {
            // Each triangle closes a tetrahedron with the origin; on a closed surface the sum does
            // not depend on the origin, but on an open one it does.
            volume += Dot(surface.positions[tri[0]],
                          Cross(surface.positions[tri[1]], surface.positions[tri[2]])) /
                      6.0;
        }
    }
    return volume;
}
