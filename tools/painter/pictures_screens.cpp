// Pictures shown on flat quads: the test card, the two logos and the two
// underwater backdrops. Each is composed for the part of it the camera
// really shows.
#include <algorithm>
#include <vector>

#include "paint.h"
#include "pictures.h"

namespace paint {

namespace {

void FillBox(Canvas* c, float x0, float y0, float x1, float y1, const Color& colour) {
    c->Shape(
        x0 - 1, y0 - 1, x1 + 1, y1 + 1,
        [&](float x, float y) {
            return BoxDistance(x, y, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2);
        },
        colour);
}

void CentredText(Canvas* c, const std::string& text, float cx, float top, float size, float weight,
                 const Color& colour) {
    DrawText(c, text, cx - TextWidth(text, size, weight) / 2, top, size, weight, colour);
}

// Text with a dark outline and a drop shadow, for logos.
void BoldText(Canvas* c, const std::string& text, float cx, float top, float size, float weight,
              const Color& fill, const Color& outline, const Color& shadow) {
    float offset = weight * 0.35f;
    CentredText(c, text, cx + offset, top + offset, size, weight * 1.7f, shadow);
    CentredText(c, text, cx, top, size, weight * 1.7f, outline);
    CentredText(c, text, cx, top, size, weight, fill);
}

}  // namespace

// The test card. On the announcement quad (2 x 2 units at depth 1.3, 45
// degrees vertical field, 16:9) the camera sees only its middle: columns
// 2.1 % to 97.9 %, rows 23.1 % to 76.9 %, a 16:9 window. The card is
// composed inside that window; the grid carries on to the picture's edges.
bool PaintTestCard(const std::string& path) {
    const int size = 1200;
    Canvas c(size, size, Hex(0x7a7a7a));
    const float x0 = size * 0.0214f, x1 = size * (1 - 0.0214f);
    const float y0 = size * 0.2308f, y1 = size * (1 - 0.2308f);
    const float cx = size * 0.5f, cy = size * 0.5f;
    const float frameH = y1 - y0;
    const float cell = frameH / 14;  // square grid cells, 14 down the window
    Color grey = Hex(0x7a7a7a), line = Hex(0xe8e8e8), black = Hex(0x0a0a0a), white = Hex(0xf2f2f2);

    // Grid of white lines over grey, centred on the card.
    c.Each([&](int x, int y, const Color&) {
        float gx = std::fabs(Fract((x + 0.5f - cx) / cell + 0.5f) - 0.5f) * cell;
        float gy = std::fabs(Fract((y + 0.5f - cy) / cell + 0.5f) - 0.5f) * cell;
        float d = std::min(gx, gy);
        return Mix(grey, line, Clamp01(2.2f - d));
    });
    // Black and white blocks along the window's left and right edges.
    int rows = 14;
    for (int i = 0; i < rows; ++i) {
        float top = y0 + i * cell, bottom = top + cell;
        Color a = i % 2 ? white : black, b = i % 2 ? black : white;
        FillBox(&c, x0, top, x0 + cell * 0.5f, bottom, a);
        FillBox(&c, x1 - cell * 0.5f, top, x1, bottom, b);
    }
    // Corner marks at the edge of what the screen shows.
    for (float mx : {x0 + cell * 0.9f, x1 - cell * 0.9f}) {
        for (float my : {y0 + cell * 0.4f, y1 - cell * 0.4f}) {
            float dx = mx < cx ? 1.0f : -1.0f, dy = my < cy ? 1.0f : -1.0f;
            for (auto [ex, ey] : {std::pair{mx + dx * cell, my}, std::pair{mx, my + dy * cell}}) {
                c.Shape(
                    std::min(mx, ex) - 6, std::min(my, ey) - 6, std::max(mx, ex) + 6,
                    std::max(my, ey) + 6,
                    [&](float x, float y) { return SegmentDistance(x, y, mx, my, ex, ey, 3); },
                    white);
            }
        }
    }

    // The big circle and what it holds.
    const float radius = frameH * 0.46f;
    auto inCircle = [&](float x, float y) { return CircleDistance(x, y, cx, cy, radius); };
    c.Shape(
        cx - radius - 8, cy - radius - 8, cx + radius + 8, cy + radius + 8,
        [&](float x, float y) { return CircleDistance(x, y, cx, cy, radius + 5); }, white);
    c.Shape(cx - radius, cy - radius, cx + radius, cy + radius, inCircle, Hex(0x202020));

    // Colour bars across the upper part.
    const uint32_t bars[] = {0xf0f0f0, 0xf0f000, 0x00f0f0, 0x00f000,
                             0xf000f0, 0xf00000, 0x0000f0, 0x101010};
    const float barTop = cy - radius * 0.74f, barBottom = cy - radius * 0.2f;
    const float barLeft = cx - radius, barWidth = 2 * radius / 8;
    for (int i = 0; i < 8; ++i) {
        float left = barLeft + i * barWidth;
        c.Shape(
            left, barTop, left + barWidth, barBottom,
            [&](float x, float y) {
                return std::max(BoxDistance(x, y, left + barWidth / 2, (barTop + barBottom) / 2,
                                            barWidth / 2, (barBottom - barTop) / 2),
                                inCircle(x, y));
            },
            Hex(bars[i]));
    }
    // Top cap of the circle: the station's name on black.
    CentredText(&c, "INTERLUDE", cx, cy - radius * 0.885f, radius * 0.09f, radius * 0.022f, white);
    // Grey steps below the centre.
    const float stepTop = cy + radius * 0.2f, stepBottom = cy + radius * 0.52f;
    for (int i = 0; i < 6; ++i) {
        float left = cx - radius + i * 2 * radius / 6;
        float level = i / 5.0f;
        c.Shape(
            left, stepTop, left + 2 * radius / 6, stepBottom,
            [&](float x, float y) {
                return std::max(BoxDistance(x, y, left + radius / 6, (stepTop + stepBottom) / 2,
                                            radius / 6, (stepBottom - stepTop) / 2),
                                inCircle(x, y));
            },
            Color{level, level, level, 1});
    }
    // Fine gratings under the steps: resolution check, coarse to fine.
    const float gratingTop = cy + radius * 0.56f, gratingBottom = cy + radius * 0.8f;
    for (int i = 0; i < 4; ++i) {
        float left = cx - radius * 0.6f + i * radius * 0.3f;
        float period = 12.0f - 3 * i;
        c.Shape(
            left, gratingTop, left + radius * 0.3f, gratingBottom,
            [&](float x, float y) {
                return std::max(
                    BoxDistance(x, y, left + radius * 0.15f, (gratingTop + gratingBottom) / 2,
                                radius * 0.15f, (gratingBottom - gratingTop) / 2),
                    inCircle(x, y));
            },
            [&](float x, float) {
                float v = 0.5f + 0.5f * std::cos(2 * kPi * (x - left) / period);
                return Color{v, v, v, 1};
            });
    }
    // Centre cross and ring.
    c.Shape(
        cx - radius * 0.2f - 8, cy - radius * 0.2f - 8, cx + radius * 0.2f + 8,
        cy + radius * 0.2f + 8,
        [&](float x, float y) {
            return std::fabs(CircleDistance(x, y, cx, cy, radius * 0.12f)) - 2;
        },
        white);
    c.Shape(
        cx - radius, cy - 6, cx + radius, cy + 6,
        [&](float x, float y) {
            return std::max(SegmentDistance(x, y, cx - radius, cy, cx + radius, cy, 2),
                            inCircle(x, y));
        },
        white);
    c.Shape(
        cx - 6, cy - radius * 0.2f, cx + 6, cy + radius * 0.2f,
        [&](float x, float y) {
            return SegmentDistance(x, y, cx, cy - radius * 0.2f, cx, cy + radius * 0.2f, 2);
        },
        white);
    // The shape check: "16:9" at the bottom.
    CentredText(&c, "16:9", cx, cy + radius * 0.83f, radius * 0.1f, radius * 0.022f, white);
    return c.SavePng(path, false);
}

// The mark laid over the test card and spun in the announcement: a round
// badge with a fish and a banner, transparent around it. Over the test card
// (depth 2) the camera shows rows 8.6 % to 91.4 %; the badge stays inside.
bool PaintOverlayMark(const std::string& path) {
    const int size = 800;
    Canvas c(size, size);
    const float cx = size / 2.0f, cy = size / 2.0f, r = size * 0.39f;
    Color navy = Hex(0x14284f), ring = Hex(0xf5c431), white = Hex(0xfafafa), sea = Hex(0x1f77b8);
    c.Shape(
        0, 0, size, size, [&](float x, float y) { return CircleDistance(x, y, cx, cy, r); }, ring);
    c.Shape(
        0, 0, size, size, [&](float x, float y) { return CircleDistance(x, y, cx, cy, r * 0.9f); },
        navy);
    c.Shape(
        0, 0, size, size, [&](float x, float y) { return CircleDistance(x, y, cx, cy, r * 0.8f); },
        [&](float, float y) { return Mix(Hex(0x3aa6dc), sea, Clamp01((y - (cy - r)) / (2 * r))); });
    // Waves across the lower half of the disc.
    c.Shape(
        0, cy, size, size,
        [&](float x, float y) {
            float wave = cy + r * 0.28f + 14 * std::sin((x - cx) / 28.0f);
            return std::max(wave - y, CircleDistance(x, y, cx, cy, r * 0.8f));
        },
        [&](float, float y) { return Mix(Hex(0x17548a), Hex(0x0d2f57), Clamp01((y - cy) / r)); });
    // A fish swimming left above the waves.
    float fx = cx + r * 0.05f, fy = cy - r * 0.12f;
    c.Shape(
        fx - r * 0.6f, fy - r * 0.4f, fx + r * 0.6f, fy + r * 0.4f,
        [&](float x, float y) {
            float body = EllipseDistance(x, y, fx - r * 0.08f, fy, r * 0.36f, r * 0.2f);
            float tail = PolygonDistance(x, y,
                                         {{fx + r * 0.2f, fy},
                                          {fx + r * 0.52f, fy - r * 0.22f},
                                          {fx + r * 0.46f, fy},
                                          {fx + r * 0.52f, fy + r * 0.22f}});
            return std::min(body, tail);
        },
        [&](float, float y) {
            return Mix(Hex(0xffb02e), Hex(0xff6a13), Clamp01((y - fy) / (r * 0.2f) * 0.5f + 0.5f));
        });
    c.Shape(
        fx - r * 0.4f, fy - r * 0.1f, fx - r * 0.2f, fy + r * 0.05f,
        [&](float x, float y) {
            return CircleDistance(x, y, fx - r * 0.3f, fy - r * 0.04f, r * 0.04f);
        },
        navy);
    // Banner across the middle with the name.
    float bannerTop = cy + r * 0.1f, bannerBottom = cy + r * 0.42f;
    std::vector<Point> banner = {{cx - r * 1.05f, bannerTop},
                                 {cx + r * 1.05f, bannerTop},
                                 {cx + r * 0.95f, (bannerTop + bannerBottom) / 2},
                                 {cx + r * 1.05f, bannerBottom},
                                 {cx - r * 1.05f, bannerBottom},
                                 {cx - r * 0.95f, (bannerTop + bannerBottom) / 2}};
    c.Shape(
        0, bannerTop - 10, size, bannerBottom + 10,
        [&](float x, float y) { return PolygonDistance(x, y, banner) - 6; }, navy);
    c.Shape(
        0, bannerTop - 10, size, bannerBottom + 10,
        [&](float x, float y) { return PolygonDistance(x, y, banner); }, ring);
    float textSize = (bannerBottom - bannerTop) * 0.62f;
    CentredText(&c, "INTERLUDE", cx, (bannerTop + bannerBottom) / 2 - textSize / 2 - 4, textSize,
                textSize * 0.2f, navy);
    // Three bubbles rising from the fish.
    for (int i = 0; i < 3; ++i) {
        float bx = fx - r * 0.5f - i * r * 0.04f, by = fy - r * 0.25f - i * r * 0.17f,
              br = r * (0.035f + 0.015f * i);
        c.Shape(
            bx - br - 4, by - br - 4, bx + br + 4, by + br + 4,
            [&](float x, float y) { return std::fabs(CircleDistance(x, y, bx, by, br)) - 2.5f; },
            white);
    }
    return c.SavePng(path, true);
}

// The logo of the logo fade, over a violet veil. At depth 1.85, raised by
// 0.05, the camera shows its rows 14 % to 91 % and all of its width.
bool PaintLogo(const std::string& path) {
    const int size = 900;
    Canvas c(size, size);
    const float cx = size / 2.0f;
    const float middle = size * 0.525f;  // centre of the rows on screen
    Color fill = Hex(0xfff4d6), outline = Hex(0x241046), shadow = Hex(0xff8a1e, 0.9f);
    float letter = size * 0.19f;
    BoldText(&c, "INTER", cx, middle - letter * 1.18f, letter, letter * 0.17f, fill, outline,
             shadow);
    BoldText(&c, "LUDE", cx, middle + letter * 0.12f, letter, letter * 0.17f, fill, outline,
             shadow);
    // A wave line under the word and a fish leaping over it.
    float waveY = middle + letter * 1.55f;
    for (auto [thick, colour] : {std::pair{11.0f, outline}, std::pair{6.0f, Hex(0x5fd3ff)}}) {
        c.Shape(
            size * 0.12f, waveY - 40, size * 0.88f, waveY + 40,
            [&](float x, float y) {
                return std::fabs(y - waveY - 16 * std::sin((x - cx) / 34.0f)) - thick;
            },
            colour);
    }
    float fx = cx + size * 0.27f, fy = middle - letter * 1.55f;
    for (auto [grow, colour] : {std::pair{7.0f, outline}, std::pair{0.0f, Hex(0xffb02e)}}) {
        c.Shape(
            fx - 120, fy - 60, fx + 120, fy + 60,
            [&](float x, float y) {
                float body = EllipseDistance(x, y, fx - 15, fy, 62, 32);
                float tail = PolygonDistance(
                    x, y, {{fx + 30, fy}, {fx + 90, fy - 38}, {fx + 78, fy}, {fx + 90, fy + 38}});
                return std::min(body, tail) - grow;
            },
            colour);
    }
    c.Shape(
        fx - 70, fy - 20, fx - 40, fy + 10,
        [&](float x, float y) { return CircleDistance(x, y, fx - 55, fy - 6, 7); }, outline);
    return c.SavePng(path, true);
}

namespace {

// Shafts of light from the surface: soft slanted bands, brightest at the top.
float LightShafts(float u, float v, uint32_t seed) {
    float slant = u + 0.25f * v;
    float bands = 0.5f + 0.5f * Fbm(slant * 7, 0.3f, 7, 7, 3, seed);
    return Smooth(0.55f, 0.9f, bands) * Smooth(1.0f, 0.1f, v);
}

}  // namespace

// Behind the whole aquarium: a 3 x 2 quad at depth 2 that the camera sees
// almost whole (rows 8.6 % to 91.4 %). Open water, light from the surface,
// a far seabed with rocks and weed.
bool PaintAquariumBackdrop(const std::string& path) {
    const int w = 1800, h = 1200;
    Canvas c(w, h);
    Color surface = Hex(0x6cc4dc), deep = Hex(0x0a3358), abyss = Hex(0x041a30);
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(w), v = y / float(h);
        Color water = Mix(surface, deep, Smooth(0.0f, 0.75f, v));
        water = Mix(water, abyss, Smooth(0.7f, 1.0f, v));
        float shafts = LightShafts(u, v, 1200);
        water = Mix(water, Hex(0xbff0ff), 0.35f * shafts);
        // Ripples of light just under the surface.
        Cells caustic = Cellular(u * 22, v * 40, 22, 40, 1201);
        float ripple =
            Smooth(0.12f, 0.0f, caustic.second - caustic.nearest) * Smooth(0.22f, 0.0f, v);
        return Mix(water, Hex(0xe8fbff), 0.28f * ripple);
    });
    // Far seabed in three hazy layers, nearer ones darker and higher in detail.
    for (int layer = 0; layer < 3; ++layer) {
        float base = h * (0.74f + 0.07f * layer);
        float haze = 0.7f - 0.25f * layer;
        Color ground = Mix(Hex(0x0b2438), Mix(deep, surface, 0.25f), haze);
        c.Shape(
            0, base - h * 0.25f, w, h,
            [&](float x, float y) {
                float u = x / float(w);
                float ridge = base - h * (0.08f + 0.04f * layer) *
                                         (0.5f + 0.5f * Fbm(u * (3 + layer * 2), layer * 1.7f, 64,
                                                            64, 4, 1210 + layer));
                return ridge - y;
            },
            [&](float x, float y) {
                float n = Fbm(x / 90.0f, y / 90.0f, 64, 64, 3, 1220 + layer);
                return Scale(ground, 0.9f + 0.2f * n);
            });
        // Weed rising from the layer.
        Random random(1230 + layer);
        for (int i = 0; i < 26; ++i) {
            float bx = random.Uniform(0, w), height = random.Uniform(0.08f, 0.22f) * h;
            float sway = random.Uniform(-1, 1);
            float thick = random.Uniform(3, 7) * (1 + layer * 0.4f);
            Color weed = Mix(Hex(0x0e3a2a), ground, haze * 0.8f);
            for (int k = 0; k < 12; ++k) {
                float t0 = k / 12.0f, t1 = (k + 1) / 12.0f;
                float ax = bx + sway * 30 * std::sin(t0 * 3), ay = base + 10 - height * t0;
                float ex = bx + sway * 30 * std::sin(t1 * 3), ey = base + 10 - height * t1;
                float radius = thick * (1 - t0 * 0.7f);
                c.Shape(
                    std::min(ax, ex) - radius - 2, ey - radius - 2, std::max(ax, ex) + radius + 2,
                    ay + radius + 2,
                    [&](float x, float y) { return SegmentDistance(x, y, ax, ay, ex, ey, radius); },
                    weed);
            }
        }
    }
    // Drifting particles.
    Random random(1240);
    for (int i = 0; i < 420; ++i) {
        float px = random.Uniform(0, w), py = random.Uniform(0, h), pr = random.Uniform(0.8f, 2.6f);
        float bright = random.Uniform(0.15f, 0.5f);
        c.Shape(
            px - pr - 2, py - pr - 2, px + pr + 2, py + pr + 2,
            [&](float x, float y) { return CircleDistance(x, y, px, py, pr); },
            Color{0.85f, 0.95f, 1.0f, bright});
    }
    return c.SaveJpeg(path, 88);
}

// The back panel of the set: rock towers standing in blue haze. Seamless
// left to right, so the panel may repeat it along its length.
bool PaintTowersPanel(const std::string& path) {
    const int w = 1600, h = 880;
    Canvas c(w, h);
    c.SetWrap(true);
    Color top = Hex(0x3f9bc4), bottom = Hex(0x0b3050);
    c.Each([&](int x, int y, const Color&) {
        float u = x / float(w), v = y / float(h);
        Color water = Mix(top, bottom, Smooth(0.0f, 1.0f, v));
        float shafts = 0.5f + 0.5f * Fbm((u + 0.2f * v) * 9, 0.5f, 9, 9, 3, 1300);
        return Mix(water, Hex(0xbde9f7), 0.25f * Smooth(0.55f, 0.9f, shafts) * (1 - v));
    });
    // Towers in four layers from far (pale, small) to near (dark, large).
    for (int layer = 0; layer < 4; ++layer) {
        float haze = 0.75f - 0.22f * layer;
        Color rock = Mix(Hex(0x1a2a33), Mix(top, bottom, 0.45f), haze);
        Color lit = Mix(Hex(0x5d7a72), Mix(top, bottom, 0.35f), haze);
        Random random(1310 + layer);
        int count = 5 + layer;
        for (int i = 0; i < count; ++i) {
            float tx = (i + random.Uniform(0.1f, 0.9f)) * w / count;
            float towerTop = h * random.Uniform(0.08f, 0.45f) + layer * h * 0.05f;
            float halfWidth = w * random.Uniform(0.025f, 0.05f) * (1 + 0.25f * layer);
            uint32_t seed = 1320 + layer * 31 + i;
            auto widthAt = [=](float y) {
                float k = Clamp01((y - towerTop) / (h - towerTop));
                float wobble = 0.25f * Noise(y / 60.0f, i * 3.1f, 64, 64, seed);
                return halfWidth * (0.55f + 0.6f * k + wobble);
            };
            c.Shape(
                tx - halfWidth * 2.5f, towerTop - halfWidth, tx + halfWidth * 2.5f, h,
                [&](float x, float y) {
                    float capped = std::max(towerTop - y, std::fabs(x - tx) - widthAt(y));
                    float cap =
                        EllipseDistance(x, y, tx, towerTop, widthAt(towerTop), halfWidth * 0.4f);
                    return std::min(capped, cap);
                },
                [&](float x, float y) {
                    float across = (x - tx) / widthAt(y);
                    float light = Clamp01(0.5f - 0.6f * across);
                    float strata = 0.5f + 0.5f * Noise(x / 25.0f, y / 9.0f, 64, 256, seed + 7);
                    Color colour = Mix(rock, lit, light * (0.7f + 0.3f * strata));
                    // Growth on the towers: spots of coral colour, fading with distance.
                    float coral =
                        Smooth(0.55f, 0.75f, Noise(x / 20.0f, y / 20.0f, 80, 256, seed + 9));
                    return Mix(colour, Mix(Hex(0xd0605a), colour, haze), coral * 0.5f);
                });
        }
    }
    // The seabed in front.
    c.Shape(
        0, h * 0.8f, w, h,
        [&](float x, float y) {
            return h * (0.9f + 0.04f * Fbm(x / float(w) * 6, 0.5f, 6, 6, 4, 1350)) - y;
        },
        [&](float x, float y) {
            return Scale(Hex(0x1f3a40), 0.85f + 0.3f * Fbm(x / 40.0f, y / 40.0f, 40, 40, 3, 1351));
        });
    return c.SaveJpeg(path, 88);
}

}  // namespace paint
