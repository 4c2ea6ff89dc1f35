// The embedded picture: a red and white lighthouse on its rock, cut out
// against a transparent surround. Fish of one kind wear its middle band
// (x 0.42 to 0.73 of the width, stretched along the whole fish), so the tower
// stands on that band and fills it from top to bottom: on a fish it reads as
// a red lantern back, red and white flank stripes and a blue-grey belly.
#include <cstdio>

#include "paint.h"
#include "pictures.h"

namespace paint {

namespace {

constexpr int kWidth = 672;
constexpr int kHeight = 665;
constexpr float kAxis = 386.5f;  // centre of the fish band
constexpr float kTowerTop = 172, kTowerBottom = 560;
constexpr float kTopHalf = 112, kBottomHalf = 138;

// Straight-line taper between the two half widths, not clamped: y 172 gives 112, y 366 gives 125,
// y 560 gives 138, and y 566 at the body's foot gives about 138.4.
float TowerHalfWidth(float y) {
    return kTopHalf + (kBottomHalf - kTopHalf) * (y - kTowerTop) / (kTowerBottom - kTowerTop);
}

// Round-body shading: light from the upper left.
float CylinderLight(float u) {
    // The sqrt argument is clamped so that |u| > 1 gives a facing of 0 instead of NaN. u = 0 gives
    // 1.0, u = -1 gives 0.78 and u = 1 gives 0.46, so the left side stays brighter.
    float facing = std::sqrt(std::max(0.0f, 1 - u * u));
    return 0.62f + 0.38f * facing - 0.16f * u;
}

void PaintBeams(Canvas* c) {
    Color inner = Hex(0xfff3a6), outer = Hex(0xffd75e);
    Point apex = {kAxis, 100};
    // Each triangle's outer points lie 4 px beyond the picture, so the beam reaches the border
    // without a soft anti-aliased edge.
    std::vector<Point> left = {apex, {-4, 24}, {-4, 176}};
    std::vector<Point> right = {apex, {kWidth + 4, 44}, {kWidth + 4, 150}};
    for (const auto* beam : {&left, &right}) {
        c->Shape(
            0, 0, kWidth, 260, [&](float x, float y) { return PolygonDistance(x, y, *beam); },
            [&](float x, float y) {
                float along = std::fabs(x - apex.x) / 390.0f;
                // The stripe depends on the slope (y - apex.y) / |x - apex.x|, so streaks radiate
                // from the apex. The +20 keeps the divisor away from zero at the apex.
                float ray = 0.5f + 0.5f * std::sin((y - apex.y) / (std::fabs(x - apex.x) + 20) * 9);
                return Mix(Mix(inner, outer, Clamp01(along)), Hex(0xfffbe0), 0.25f * ray);
            });
    }
}

void PaintRock(Canvas* c) {
    // The rock's top edge: a jagged line, highest under the tower.
    auto rockTop = [](float x) {
        // Larger y is lower on screen. The base edge is 548 under the axis and drops to 610 at 330
        // px from it. The two noise terms add up to about ±14 px of jag.
        float d = std::fabs(x - kAxis) / 330.0f;
        return 548 + 62 * d * d + 9 * Noise(x / 40.0f, 0.5f, 64, 64, 71) +
               5 * Noise(x / 11.0f, 3.5f, 256, 256, 72);
    };
    Color dark = Hex(0x4a4540), light = Hex(0x9a9288), moss = Hex(0x5f6b3a);
    c->Shape(
        14, 520, kWidth - 10, kHeight,
        [&](float x, float y) {
            // Positive left of x 24 or right of x 654. Taking the max with the top distance
            // intersects the two regions, so the rock stops short of both sides.
            float side = std::max(24 - x, x - (kWidth - 18));
            return std::max(rockTop(x) - y, side);
        },
        [&](float x, float y) {
            Cells cells = Cellular(x / 46.0f, y / 38.0f, 64, 64, 73);
            float facet = HashUnit(static_cast<int32_t>(cells.id), 0, 74);
            float edge = Smooth(0.0f, 0.12f, cells.second - cells.nearest);
            // Each facet takes a base brightness from its cell's hash. It also shifts by the
            // pixel's horizontal offset from the cell's feature point, measured in cell widths.
            float lit = 0.45f + 0.55f * facet - 0.25f * (cells.pointX * 46 - x) / 46.0f;
            Color stone = Mix(dark, light, Clamp01(lit));
            stone = Mix(stone, moss, Clamp01(0.5f + Fbm(x / 60, y / 60, 64, 64, 3, 75)) * 0.35f);
            return Scale(stone, 0.55f + 0.45f * edge);
        });
}

void PaintSea(Canvas* c) {
    Color deep = Hex(0x1d4f8c), mid = Hex(0x2f79b8), foam = Hex(0xf2f8ff);
    auto waveTop = [](float x) {
        return 612 + 8 * std::sin(x / 23.0f) + 4 * std::sin(x / 9.0f + 1);
    };
    c->Shape(
        0, 590, kWidth, kHeight, [&](float x, float y) { return waveTop(x) - y; },
        [&](float x, float y) {
            // Because the distance is waveTop - y, pixels below the wave line are inside. Depth
            // reaches 1 at 50 px below the line.
            float depth = Clamp01((y - waveTop(x)) / 50.0f);
            Color water = Mix(mid, deep, depth);
            // Foam is full within 2 px under the surface and fades out by 9 px.
            float crest = Smooth(9, 2, y - waveTop(x));
            float streak = Smooth(0.55f, 0.9f, Noise(x / 18, y / 6, 256, 256, 76));
            return Mix(water, foam, std::max(crest, 0.6f * streak));
        });
}

void PaintTower(Canvas* c) {
    Color red = Hex(0xc41f2b), white = Hex(0xf3efe6);
    // The foot extends to y 566. The rock's jagged top under the axis lies between about 534 and
    // 562, and the tower is painted over it, so no gap shows.
    std::vector<Point> body = {{kAxis - kTopHalf, kTowerTop},
                               {kAxis + kTopHalf, kTowerTop},
                               {kAxis + kBottomHalf, kTowerBottom + 6},
                               {kAxis - kBottomHalf, kTowerBottom + 6}};
    c->Shape(
        kAxis - kBottomHalf - 2, kTowerTop - 2, kAxis + kBottomHalf + 2, kTowerBottom + 8,
        [&](float x, float y) { return PolygonDistance(x, y, body); },
        [&](float x, float y) {
            float u = (x - kAxis) / TowerHalfWidth(y);
            // Bands bend with the round body, as seen from slightly above.
            float bandY = y - 10 * std::sqrt(std::max(0.0f, 1 - u * u));
            // Bands are 78 px tall, with even indices red. The ends of the tower keep bandY near
            // y, but the middle is lifted 10 px. At the centre of the top edge the index is
            // floor(-4 / 78) = -1, and since -1 % 2 is -1, that sliver counts as white.
            int band = static_cast<int>(std::floor((bandY - kTowerTop + 6) / 78.0f));
            Color paint = band % 2 == 0 ? red : white;
            float grime = 0.05f * Fbm(x / 30, y / 30, 64, 64, 4, 77);
            return Scale(paint, CylinderLight(u) + grime);
        });
    // Windows up the axis, a little left where the light falls.
    Color glass = Hex(0x1b2a44), frame = Hex(0xe9e4d8);
    for (float wy : {232.0f, 332.0f, 432.0f}) {
        // A window's frame half-size is 16 x 25 and its glass 11 x 20, so a border of about 5 px
        // shows around the glass.
        float wx = kAxis - 14;
        c->Shape(
            wx - 20, wy - 30, wx + 20, wy + 30,
            [&](float x, float y) { return BoxDistance(x, y, wx, wy, 16, 25, 8); }, frame);
        c->Shape(
            wx - 16, wy - 26, wx + 16, wy + 26,
            [&](float x, float y) { return BoxDistance(x, y, wx, wy, 11, 20, 6); },
            [&](float, float y) { return Mix(glass, Hex(0x3c5a86), Clamp01((wy - y) / 40)); });
    }
    // The door at the foot.
    Color wood = Hex(0x5a3520);
    c->Shape(
        kAxis - 40, 488, kAxis + 20, kTowerBottom + 4,
        [&](float x, float y) { return BoxDistance(x, y, kAxis - 10, 528, 24, 36, 18); },
        [&](float x, float) { return Scale(wood, 0.8f + 0.2f * std::sin((x - kAxis) * 0.6f)); });
}

void PaintLantern(Canvas* c) {
    // Gallery: a solid parapet with railing posts drawn on it.
    Color iron = Hex(0x262a33), rail = Hex(0x59606e);
    c->Shape(
        kAxis - 146, 128, kAxis + 146, 178,
        [&](float x, float y) { return BoxDistance(x, y, kAxis, 153, 142, 22, 4); },
        [&](float x, float y) {
            // |sin| comes near 1 every 18 px, at odd multiples of 9 px from the axis. Posts show
            // only above y 166; below that only the rail highlight can apply.
            float post = Smooth(0.7f, 0.9f, std::fabs(std::sin((x - kAxis) * kPi / 18)));
            float top = Smooth(140, 134, y);
            return Mix(iron, rail, std::max(post * (y < 166 ? 1.0f : 0.0f), top));
        });
    // The lamp room: glowing glass between dark mullions.
    Color glow = Hex(0xffe15a), hot = Hex(0xfffbe6), mullion = Hex(0x22252c);
    c->Shape(
        kAxis - 96, 54, kAxis + 96, 134,
        [&](float x, float y) { return BoxDistance(x, y, kAxis, 94, 92, 40); },
        [&](float x, float y) {
            float u = (x - kAxis) / 92;
            // The 1.4 factor squashes the glow vertically, so it reaches 70 px across but only 50
            // px up and down.
            float lamp = Clamp01(1 - std::hypot(x - kAxis, (y - 96) * 1.4f) / 70);
            Color light = Mix(glow, hot, lamp);
            // |sin(2.5 pi u)| peaks at u = ±0.2, ±0.6 and ±1, giving six mullions, two of them at
            // the glass's sides.
            float bar = Smooth(0.88f, 0.97f, std::fabs(std::sin(u * kPi * 2.5f)));
            return Mix(light, mullion, bar);
        });
    // Red cupola, cut by the top edge.
    Color dome = Hex(0xa81d26);
    c->Shape(
        kAxis - 104, 0, kAxis + 104, 66,
        [&](float x, float y) {
            // The ellipse's top lies above the picture, at y -14, and taking the max with y - 62
            // cuts the dome flat at y 62.
            return std::max(EllipseDistance(x, y, kAxis, 64, 102, 78), y - 62);
        },
        [&](float x, float y) {
            float u = (x - kAxis) / 102;
            float shine = Clamp01(1 - std::hypot(x - (kAxis - 40), y - 30) / 26);
            return Mix(Scale(dome, CylinderLight(u)), Hex(0xff9a8a), shine * 0.7f);
        });
    c->Shape(
        kAxis - 108, 54, kAxis + 108, 70,
        [&](float x, float y) { return BoxDistance(x, y, kAxis, 62, 104, 5, 2); }, iron);
}

void PaintGulls(Canvas* c) {
    Color gull = Hex(0x39404c);
    struct Gull {
        float x, y, span;
    } gulls[] = {{96, 300, 46}, {168, 372, 34}, {70, 430, 28}, {590, 300, 36}};
    for (const Gull& g : gulls) {
        float h = g.span * 0.28f;
        // Each wing is a polyline from its tip up through an elbow 1.3 h high to the body point.
        // For span 46, h is about 12.9.
        std::vector<Point> left = {
            {g.x - g.span, g.y - h}, {g.x - g.span * 0.45f, g.y - h * 1.3f}, {g.x, g.y}};
        std::vector<Point> right = {
            {g.x, g.y}, {g.x + g.span * 0.45f, g.y - h * 1.3f}, {g.x + g.span, g.y - h}};
        for (const auto* wing : {&left, &right}) {
            for (int i = 0; i < 2; ++i) {
                Point a = (*wing)[i], b = (*wing)[i + 1];
                // Each segment is drawn separately with rounded ends of radius 3.4, so the joints
                // at the elbow and body come out round.
                c->Shape(
                    g.x - g.span - 6, g.y - 2 * h - 6, g.x + g.span + 6, g.y + 6,
                    [&](float x, float y) {
                        return SegmentDistance(x, y, a.x, a.y, b.x, b.y, 3.4f);
                    },
                    gull);
            }
        }
    }
}

}  // namespace

bool PaintEmbeddedPicture(const std::string& path) {
    // Shapes are laid over one another in call order. The sea goes after the rock and tower, and
    // the gulls go last, on top.
    Canvas c(kWidth, kHeight);
    PaintBeams(&c);
    PaintRock(&c);
    PaintTower(&c);
    PaintLantern(&c);
    PaintSea(&c);
    PaintGulls(&c);
    c.HardenAlpha();
    // Counting exact zeros works because HardenAlpha has just forced every alpha to 0 or 1.
    int clear = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) clear += c.Get(x, y).a == 0 ? 1 : 0;
    }
    std::printf("embedded picture: %.1f %% transparent\n", 100.0 * clear / (kWidth * kHeight));
    return c.SavePng(path, true);
}

}  // namespace paint
