// The five fish species and the goldfish's twin. A fish is made nose at
// x = 0, growing along +x, back towards +y, flanks towards +-z, and is then
// fitted to its extent: the head ends up at -x, where the fish swims to.
#include <cmath>

#include "catalogue.h"
#include "primitives.h"

namespace {

// A profile that is 0 at u = 0 and u = 1 and peaks at 1 where u = a / (a + b).
double Hump(double u, double a, double b) {
    if (u <= 0.0 || u >= 1.0) return 0.0;
    double peak = a / (a + b);
    return std::pow(u / peak, a) * std::pow((1.0 - u) / (1.0 - peak), b);
}

struct Body {
    double length;       // nose to tail tip of the body
    double top, bottom;  // greatest height above and depth below the centre line
    double halfWidth;
    double noseShape, tailShape;  // exponents of the height profile
    double mouthDrop;             // how far the nose sits below the centre line
    int segments, rings;          // 2 segments rings triangles

    double Top(double u) const { return top * Hump(u, noseShape, tailShape); }
    double Bottom(double u) const { return bottom * Hump(u, noseShape, tailShape); }
    double Width(double u) const { return halfWidth * Hump(u, 0.5, tailShape); }
    double Centre(double u) const { return -mouthDrop * std::pow(1.0 - u, 3.0); }
    double TopAtX(double x) const { return Centre(x / length) + Top(x / length); }
    double BottomAtX(double x) const { return Centre(x / length) - Bottom(x / length); }
};

void AddBody(Draft& draft, const Body& body) {
    RingSurfaceShape shape;
    for (int i = 1; i <= body.rings; ++i) {
        // Rings close together at the nose and the tail, where the body turns.
        shape.segments.push_back(body.segments);
        shape.along.push_back(0.5 * (1.0 - std::cos(kPi * i / (body.rings + 1))));
        shape.twist.push_back(0.0);
    }
    AddRingSurface(
        draft, shape,
        [&](double u, double around) {
            double a = 2.0 * kPi * around;
            double s = std::sin(a);
            double height = s >= 0.0 ? body.Top(u) : body.Bottom(u);
            return Vec3{u * body.length, body.Centre(u) + height * s, body.Width(u) * std::cos(a)};
        },
        [](double, double) { return Vec2{}; });
}

// A fin: a thin blade around the mid-surface `point(u, v)`, u from its root
// to its edge, v across it, thickest at the root and sharp at the edges. Two
// sides of 2 nu nv triangles each, facing +normal and -normal.
void AddFin(Draft& draft, int nu, int nv, const std::function<Vec3(double u, double v)>& point,
            Vec3 normal, double thickness) {
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? 1.0 : -1.0;
        AddGrid(
            draft, nu, nv,
            [&](double u, double v) {
                double t = thickness * (1.0 - u) * std::sqrt(std::max(0.0, 4.0 * v * (1.0 - v)));
                return point(u, v) + normal * (sign * t);
            },
            [](double, double) { return Vec2{}; });
        Surface& s = draft.surfaces.back();
        if (Dot(s.FacingSum(), normal * sign) < 0.0) s.Flip();
    }
}

// The tail fin behind the body: root across the body at `rootU`, edge from
// `below` to `above`; `fork` shortens its middle, `round` lengthens it.
void AddTailFin(Draft& draft, const Body& body, int nu, int nv, double rootU, double length,
                double below, double above, double fork, double round, double thickness) {
    const double rootX = rootU * body.length;
    const double rootBottom = body.BottomAtX(rootX) * 0.85, rootTop = body.TopAtX(rootX) * 0.85;
    AddFin(
        draft, nu, nv,
        [=](double u, double v) {
            double middle = std::sin(kPi * v);
            double reach = length * (1.0 - fork * std::pow(middle, 1.5) + round * (middle - 1.0));
            double y = Lerp(Lerp(rootBottom, rootTop, v), Lerp(-below, above, v), std::pow(u, 0.7));
            return Vec3{rootX + u * reach, y, 0.0};
        },
        {0.0, 0.0, 1.0}, thickness);
}

// A fin along the back (up = +1) or the belly (up = -1) from x0 to x1,
// `height` tall at its peak, swept back by `sweep` at its edge. `peakAt`
// places the tallest point along it.
void AddEdgeFin(Draft& draft, const Body& body, int nu, int nv, double up, double x0, double x1,
                double height, double peakAt, double sweep, double thickness) {
    AddFin(
        draft, nu, nv,
        [=](double u, double v) {
            double h = height * (0.08 + 0.92 * Hump(v, peakAt * 2.0, (1.0 - peakAt) * 2.0));
            double x = Lerp(x0, x1, v);
            double root = up > 0 ? body.TopAtX(x) : body.BottomAtX(x);
            double inset = 0.05 * (up > 0 ? body.top : body.bottom);
            return Vec3{x + sweep * u * h / height, root - up * inset + up * u * h, 0.0};
        },
        {0.0, 0.0, 1.0}, thickness);
}

// A pectoral fin lying against one flank (side = +1 or -1), swept back and down.
void AddPectoralFin(Draft& draft, const Body& body, int nu, int nv, double side, double x,
                    double length, double height, double thickness) {
    const double y0 = body.Centre(x / body.length) - 0.15 * body.bottom;
    const double z0 = body.Width(x / body.length) * 0.95;
    AddFin(
        draft, nu, nv,
        [=](double u, double v) {
            double spread = height * (0.4 + 0.6 * u) * (v - 0.5);
            return Vec3{x + u * length, y0 - 0.3 * u * length + spread,
                        side * (z0 + 0.12 * u * length)};
        },
        {0.0, 0.0, side}, thickness);
}

}  // namespace

Draft BuildFish(int number) {
    Draft draft;
    switch (number) {
        case 4: {
            // Angelfish: a tall, flat body with high swept fins and a lyre tail.
            // Body 16 x 18 x 2 = 576; tail 3 x 12, fins 3 x 12 twice, 4 triangles a quad: 432.
            Body body{6.8, 2.0, 1.9, 1.05, 0.5, 0.9, 0.3, 16, 18};
            AddBody(draft, body);
            AddTailFin(draft, body, 3, 12, 0.9, 3.4, 1.7, 1.7, 0.3, 0.0, 0.12);
            AddEdgeFin(draft, body, 3, 12, 1.0, 2.0, 5.8, 2.4, 0.7, 2.6, 0.1);
            AddEdgeFin(draft, body, 3, 12, -1.0, 2.6, 5.8, 2.3, 0.7, 2.6, 0.1);
            break;
        }
        case 5: {
            // Disc fish: round and very flat, fins all along back and belly.
            // Body 16 x 20 x 2 = 640; tail 3 x 12, fins 2 x 14 twice, 4 triangles a quad: 368.
            Body body{5.4, 1.75, 1.75, 0.36, 0.65, 0.75, 0.15, 16, 20};
            AddBody(draft, body);
            AddTailFin(draft, body, 3, 12, 0.9, 1.5, 0.95, 0.95, 0.15, 0.0, 0.08);
            AddEdgeFin(draft, body, 2, 14, 1.0, 1.1, 4.7, 0.55, 0.6, 0.3, 0.06);
            AddEdgeFin(draft, body, 2, 14, -1.0, 1.9, 4.7, 0.55, 0.6, 0.3, 0.06);
            break;
        }
        case 7: {
            // Clownfish: a stout oval body, a rounded tail, a notched back fin.
            // Body 24 x 36 x 2 = 1728; fins of (80 + 40 + 40 + 48 + 24 + 12 + 12) quads, 4
            // triangles a quad: 1024.
            Body body{4.3, 1.05, 1.0, 0.4, 0.55, 0.8, 0.12, 24, 36};
            AddBody(draft, body);
            AddTailFin(draft, body, 5, 16, 0.88, 1.5, 1.0, 1.0, 0.0, 0.3, 0.08);
            AddEdgeFin(draft, body, 4, 10, 1.0, 1.1, 2.45, 0.45, 0.4, 0.15, 0.06);
            AddEdgeFin(draft, body, 4, 10, 1.0, 2.35, 3.7, 0.6, 0.45, 0.3, 0.06);
            AddEdgeFin(draft, body, 4, 12, -1.0, 2.6, 3.7, 0.55, 0.45, 0.3, 0.06);
            AddEdgeFin(draft, body, 3, 8, -1.0, 1.4, 2.0, 0.5, 0.3, 0.35, 0.05);
            AddPectoralFin(draft, body, 4, 3, 1.0, 1.2, 0.8, 0.5, 0.04);
            AddPectoralFin(draft, body, 4, 3, -1.0, 1.2, 0.8, 0.5, 0.04);
            break;
        }
        case 8: {
            // Tetra: slender, with a small back fin and a forked tail.
            // Body 11 x 15 x 2 = 330; tail 3 x 10, back fin 2 x 6, belly fin 3 x 3, 4
            // triangles a quad: 204.
            Body body{4.7, 0.5, 0.42, 0.33, 0.5, 0.9, 0.05, 11, 15};
            AddBody(draft, body);
            AddTailFin(draft, body, 3, 10, 0.9, 1.25, 0.62, 0.62, 0.45, 0.0, 0.05);
            AddEdgeFin(draft, body, 2, 6, 1.0, 2.1, 2.9, 0.45, 0.35, 0.25, 0.04);
            AddEdgeFin(draft, body, 3, 3, -1.0, 2.8, 3.7, 0.35, 0.3, 0.2, 0.04);
            break;
        }
        default: {
            // Goldfish: a deep round body and a long, flowing double tail.
            // Body 13 x 17 x 2 = 442; tail 3 x 10, back fin 3 x 5, belly fins
            // 2 x 3 and 2 x 2, 4 triangles a quad: 220.
            Body body{5.6, 1.35, 1.1, 0.6, 0.55, 0.85, 0.15, 13, 17};
            AddBody(draft, body);
            AddTailFin(draft, body, 3, 10, 0.88, 4.2, 1.6, 1.75, 0.35, 0.0, 0.08);
            AddEdgeFin(draft, body, 3, 5, 1.0, 1.7, 4.0, 1.05, 0.3, 0.8, 0.06);
            AddEdgeFin(draft, body, 2, 3, -1.0, 3.8, 4.7, 0.65, 0.35, 0.5, 0.05);
            AddEdgeFin(draft, body, 2, 2, -1.0, 2.3, 3.0, 0.55, 0.3, 0.45, 0.05);
            break;
        }
    }
    const Box& box = PlanFor(number).extent;
    FitToBox(draft, box);
    // Fish skins are side views over the fish's bounding box, the same on
    // both flanks: s = (x - xmin) / (xmax - xmin) runs from the head (s = 0)
    // to the tail tip (s = 1), t = (ymax - y) / (ymax - ymin) from the top of
    // the back (t = 0) to the lowest point (t = 1). Pictures are stored top
    // row first, so a skin painted with the head on the left and the back at
    // the top appears upright on the fish.
    draft.SetTexcoords([&](Vec3 p) {
        return Vec2{Clamp((p.x - box.min.x) / (box.max.x - box.min.x), 0.0, 1.0),
                    Clamp((box.max.y - p.y) / (box.max.y - box.min.y), 0.0, 1.0)};
    });
    return draft;
}

Draft BuildFishTwin() {
    // The goldfish's shape wearing the middle band of the embedded picture:
    // s from 0.42 at the head to 0.73 at the tail tip, t as the goldfish's.
    Draft draft = BuildFish(10);
    const Box& box = PlanFor(10).extent;
    draft.SetTexcoords([&](Vec3 p) {
        return Vec2{0.42 + 0.31 * Clamp((p.x - box.min.x) / (box.max.x - box.min.x), 0.0, 1.0),
                    Clamp((box.max.y - p.y) / (box.max.y - box.min.y), 0.0, 1.0)};
    });
    return draft;
}
