// Geometry for the mesh generator: vectors, indexed surfaces that get smooth
// normals, drafts of whole meshes, and the flat triangle lists they become.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

constexpr double kPi = 3.14159265358979323846;

inline double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

struct Vec2 {
    double s = 0.0;
    double t = 0.0;
};

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline Vec3 operator*(double k, Vec3 a) {
    return a * k;
}
inline Vec3& operator+=(Vec3& a, Vec3 b) {
    return a = a + b;
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
inline Vec3 Normalize(Vec3 a) {
    return a * (1.0 / Length(a));
}
inline Vec3 Lerp(Vec3 a, Vec3 b, double k) {
    return a + (b - a) * k;
}
inline double Lerp(double a, double b, double k) {
    return a + (b - a) * k;
}
inline double Clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline double SmoothStep(double e0, double e1, double v) {
    double k = Clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return k * k * (3.0 - 2.0 * k);
}
// Rotates v about the unit axis by `angle` radians.
Vec3 Rotate(Vec3 v, Vec3 axis, double angle);

struct Box {
    Vec3 min;
    Vec3 max;
};

// An indexed patch of surface. Its normals are smooth across every vertex
// that shares a position, except where neighbouring triangles meet at more
// than the crease angle; separate surfaces meet at hard edges.
struct Surface {
    double creaseDegrees = 75.0;
    std::vector<Vec3> positions;
    std::vector<Vec2> texcoords;
    std::vector<std::array<int, 3>> triangles;

    int Add(Vec3 position, Vec2 texcoord);
    // Counter-clockwise seen from the side the normal faces.
    void Triangle(int a, int b, int c);
    // a, b, c, d counter-clockwise; a corner given twice makes one triangle.
    void Quad(int a, int b, int c, int d);
    // Reverses the winding, so the normals face the other side.
    void Flip();
    // Sum of the triangles' (unnormalised) normals: the side the surface faces.
    Vec3 FacingSum() const;
};

// A mesh under construction: surfaces in drawing order.
struct Draft {
    std::vector<Surface> surfaces;
    // How much the last fit stretched each axis: a design far from 1 is
    // distorted by it.
    Vec3 fitScale = {1.0, 1.0, 1.0};

    Surface& NewSurface();
    void Append(const Draft& other);
    int TriangleCount() const;
    Box Bounds() const;
    void MovePoints(const std::function<Vec3(Vec3)>& move);
    void SetTexcoords(const std::function<Vec2(Vec3)>& texcoord);
};

// Maps the draft's bounding box onto `target`, axis by axis.
void FitToBox(Draft& draft, const Box& target);
// As FitToBox, for the x and y axes only.
void FitToBoxXY(Draft& draft, const Box& target);

// The highest point of the draft straight above or below (x, y), if any
// triangle covers it.
bool HeightAt(const Draft& draft, double x, double y, double* z);

// The finished mesh: a non-indexed triangle list with unit normals.
struct FlatMesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texcoords;
    int VertexCount() const { return static_cast<int>(positions.size() / 3); }
};

// Computes area-weighted normals per surface, smooth up to each surface's
// crease angle, and expands the triangles. Fails (returns false, with a reason) on a degenerate
// triangle or a vertex normal that disagrees with its triangle's winding, naming the surface at
// fault.
bool Flatten(const Draft& draft, FlatMesh* mesh, const char** reason, int* failedSurface);

// Signed volume enclosed by the surfaces; positive when a closed draft is
// wound so that its normals face outward.
double SignedVolume(const Draft& draft);
