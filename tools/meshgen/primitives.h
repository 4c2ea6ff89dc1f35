// Shapes the meshes are built from. Each adds surfaces to a draft and says
// how many triangles it makes, so that a mesh can be planned to its exact
// vertex count.
#pragma once

#include <functional>
#include <vector>

#include "geometry.h"

// The faces of an axis-aligned box, each seen from outside.
enum BoxFace { kFaceFront, kFaceBack, kFaceLeft, kFaceRight, kFaceTop, kFaceBottom, kBoxFaces };
// -y, +y, -x, +x, +z, -z. (u, v) run across a face as seen from outside; on
// the side faces u runs left to right and v bottom to top.
using BoxTexcoord = std::function<Vec2(int face, double u, double v)>;
// Two triangles per face drawn; `faces` is a bit mask of BoxFace values.
void AddBox(Draft& draft, const Box& box, const BoxTexcoord& texcoord, unsigned faces = 0x3f);

// A grid of nu x nv quads (2 nu nv triangles) over (u, v) in [0, 1]^2,
// facing along d/du x d/dv.
void AddGrid(Draft& draft, int nu, int nv, const std::function<Vec3(double u, double v)>& point,
             const std::function<Vec2(double u, double v)>& texcoord);

// Rings around an axis, each with its own number of segments, optionally
// closed by a pole at either end; `point(along, around)` places a point, with
// `along` in [0, 1] from the first pole to the last and `around` in turns.
// Rings are given by their `along` values and a twist (in turns) that offsets
// their points. Triangles: first ring (if a first pole) + sum of neighbouring
// ring pairs + last ring (if a last pole). Faces along d/dalong x d/daround.
struct RingSurfaceShape {
    std::vector<int> segments;
    std::vector<double> along;
    std::vector<double> twist;
    bool firstPole = true;
    bool lastPole = true;
};
void AddRingSurface(Draft& draft, const RingSurfaceShape& shape,
                    const std::function<Vec3(double along, double around)>& point,
                    const std::function<Vec2(double along, double around)>& texcoord);
int RingSurfaceTriangles(const RingSurfaceShape& shape);

// A tube along a path with `sides` sides: 2 sides (points - 1) triangles,
// plus `sides` for each cap. `radius(ring, around)` gives the radius at each
// point of each ring; texture s runs around (one unit per `tile` of
// circumference), t along the path (one unit per `tile` of length).
void AddTube(Draft& draft, const std::vector<Vec3>& path, int sides, bool capStart, bool capEnd,
             double tile, const std::function<double(int ring, double around)>& radius);
int TubeTriangles(int points, int sides, int caps);

// A leaf or blade: a strip along a spine with a half-width at each spine
// point; a point of width 0 at either end makes a pointed end. With a
// midrib the two halves fold up by `fold` radians into a shallow V.
// Triangles: per half (with a midrib) or for the strip (without),
// 2 (points - 1) minus one for each pointed end.
struct LeafPoint {
    Vec3 spine;
    Vec3 side;  // unit, across the leaf
    Vec3 up;    // unit, the leaf's upper side
    double halfWidth = 0.0;
};
struct LeafShape {
    std::vector<LeafPoint> points;
    bool midrib = true;
    double fold = 0.0;
    // The texture rectangle: the leaf's widest half-width maps to its left
    // and right edges, the base to its bottom (t = t0 + tHeight), the tip to
    // its top (t = t0).
    double s0 = 0.0, sWidth = 1.0, t0 = 0.0, tHeight = 1.0;
    // The side the leaf's normals face (winding is flipped to agree).
    Vec3 facing = {0.0, 0.0, 1.0};
};
void AddLeaf(Draft& draft, const LeafShape& shape);
int LeafTriangles(int points, bool midrib, bool pointedBase, bool pointedTip);
