// Fish skins. Each is a side view over the fish's bounding box, the same on
// both flanks: head at the left (s = 0), tail tip at the right (s = 1), back
// at the top (t = 0), lowest point at the bottom (t = 1). The whole rectangle
// carries the body's colours, so wherever the mesh's outline falls the skin
// still reads; fins, tail and eye sit where the species has them.
#include <algorithm>

#include "paint.h"
#include "pictures.h"

namespace paint {

namespace {

// The shape every skin is painted against: the body's upper and lower edges
// (t) along s, the tail fin behind `tailStart`.
struct Outline {
    float tailStart;  // s where the body ends and the tail fin begins
    float top;        // t of the highest point of the back
    float bottom;     // t of the lowest point of the belly
    float peak;       // s of the deepest point

    // 0 at the head and at the tail's root, 1 at the deepest point.
    float Depth(float s) const {
        if (s < peak) return std::sqrt(Clamp01(s / peak) * (2 - Clamp01(s / peak)));
        float k = Clamp01((s - peak) / (tailStart - peak));
        return 1 - 0.72f * k * k;
    }
    float Top(float s) const { return 0.5f - (0.5f - top) * Depth(s); }
    float Bottom(float s) const { return 0.5f + (bottom - 0.5f) * Depth(s); }
    // -1 at the back edge, 0 along the middle, 1 at the belly edge.
    float Across(float s, float t) const {
        float mid = 0.5f * (Top(s) + Bottom(s)), half = 0.5f * (Bottom(s) - Top(s));
        return (t - mid) / std::max(half, 0.02f);
    }
};

// Overlapping scales, each lying over the one behind it (tailwards), its
// free rim darker. Brightness factor about 0.8..1.05; `contrast` scales it.
float Scales(float x, float y, float size, float contrast = 1.0f) {
    float rowHeight = size * 0.5f;
    int row = static_cast<int>(std::floor(y / rowHeight));
    int column = static_cast<int>(std::floor(x / size));
    float radius = size * 0.62f;
    float bestX = 1e9f, bestD = 2;
    for (int j = row - 2; j <= row + 2; ++j) {
        float shift = (j & 1) ? size * 0.5f : 0.0f;
        for (int i = column - 1; i <= column + 1; ++i) {
            float cx = i * size + shift, cy = j * rowHeight;
            float d = std::hypot(x - cx, y - cy) / radius;
            if (d < 1 && cx < bestX) {
                bestX = cx;
                bestD = d;
            }
        }
    }
    float shade = 1.0f - 0.22f * Smooth(0.7f, 1.0f, bestD) + 0.05f * Smooth(0.6f, 0.0f, bestD);
    return 1 + (shade - 1) * contrast;
}

// Faint rays in a fin membrane: stripes along the direction (dx, dy).
float Rays(float x, float y, float dx, float dy, float spacing) {
    float across = (x * dy - y * dx) / std::hypot(dx, dy);
    return 0.5f + 0.5f * std::cos(2 * kPi * across / spacing);
}

// Rays fanning out of the tail's root.
float TailRays(float x, float y, float rootX, float rootY, int count) {
    float angle = std::atan2(y - rootY, x - rootX);
    return 0.5f + 0.5f * std::cos(angle * count);
}

void PaintEye(Canvas* c, float cx, float cy, float radius, Color iris) {
    c->Shape(
        cx - radius * 1.5f, cy - radius * 1.5f, cx + radius * 1.5f, cy + radius * 1.5f,
        [&](float x, float y) { return CircleDistance(x, y, cx, cy, radius * 1.25f); },
        [&](float x, float y) {
            float d = std::hypot(x - cx, y - cy) / (radius * 1.25f);
            return Color{0.1f, 0.1f, 0.1f, 0.45f * Smooth(1.0f, 0.8f, d)};
        });
    c->Shape(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [&](float x, float y) { return CircleDistance(x, y, cx, cy, radius); },
        [&](float x, float y) {
            float d = std::hypot(x - cx, y - cy) / radius;
            return Scale(iris, 1.15f - 0.45f * d);
        });
    float pupil = radius * 0.55f;
    c->Shape(
        cx - pupil, cy - pupil, cx + pupil, cy + pupil,
        [&](float x, float y) { return CircleDistance(x, y, cx, cy, pupil); }, Hex(0x050505));
    float hx = cx - pupil * 0.4f, hy = cy - pupil * 0.45f, hr = pupil * 0.28f;
    c->Shape(
        hx - hr, hy - hr, hx + hr, hy + hr,
        [&](float x, float y) { return CircleDistance(x, y, hx, hy, hr); }, Hex(0xffffff));
}

// The gill cover's rear edge: a soft dark arc.
void PaintGill(Canvas* c, const Outline& o, float s, float strength) {
    int w = c->width(), h = c->height();
    float cx = s * w - 0.25f * h, cy = 0.5f * h;
    float radius = 0.25f * h + 0.02f * w;
    c->Shape(
        0, 0, w * (s + 0.06f), h,
        [&](float x, float y) {
            float t = y / h;
            if (std::fabs(o.Across(x / w, t)) > 0.85f) return 1.0f;
            return std::fabs(std::hypot(x - cx, (y - cy) * 0.8f) - radius) - 2.5f;
        },
        Color{0.05f, 0.05f, 0.05f, strength});
}

void PaintMouth(Canvas* c, float t) {
    int w = c->width(), h = c->height();
    float y = t * h;
    c->Shape(
        0, y - 6, w * 0.05f, y + 6,
        [&](float x, float py) { return SegmentDistance(x, py, 0, y, w * 0.04f, y - 2, 1.5f); },
        Color{0.1f, 0.05f, 0.05f, 0.7f});
}

// How much of the pixel is body (1 inside the outline, 0 outside).
float BodyWeight(const Outline& o, float s, float t, int height) {
    float soft = 2.0f / height;
    float inside = std::min(t - o.Top(s), o.Bottom(s) - t);
    return Smooth(-soft, soft, inside) * Smooth(o.tailStart + 0.01f, o.tailStart - 0.01f, s);
}

// The body's roundness: darker towards its edges, as light falls from above.
float Roundness(float across) {
    float a = std::clamp(across, -1.0f, 1.0f);
    return 0.72f + 0.3f * std::sqrt(1 - a * a) - 0.06f * a;
}

// A dorsal or anal fin: a sail over the back or under the belly between
// `from` and `to` along s, reaching `height` (in t) beyond the body's edge.
struct Fin {
    float from, to, height;
    bool onBack;
    float peakAt;  // where along the fin (0..1) it stands highest
};

// `rim` receives how close the pixel is to the fin's free edge (1 on it).
float FinWeight(const Outline& o, const Fin& f, float s, float t, int pictureHeight, float rimWidth,
                float* rim) {
    *rim = 0;
    if (s <= f.from || s >= f.to) return 0;
    float k = (s - f.from) / (f.to - f.from);
    float extent = k < f.peakAt ? std::sin(0.5f * kPi * k / f.peakAt)
                                : std::cos(0.5f * kPi * (k - f.peakAt) / (1 - f.peakAt));
    extent *= f.height;
    // Between the fin's free edge and a little inside the body, which covers the root.
    float outer = f.onBack ? o.Top(s) - extent : o.Bottom(s) + extent;
    float root = f.onBack ? o.Top(s) + 0.05f : o.Bottom(s) - 0.05f;
    float inside = f.onBack ? std::min(t - outer, root - t) : std::min(outer - t, t - root);
    float soft = 2.0f / pictureHeight;
    float fromEdge = f.onBack ? t - outer : outer - t;
    *rim = rimWidth > 0 ? Smooth(rimWidth, rimWidth * 0.5f, fromEdge) : 0.0f;
    return Smooth(-soft, soft, inside);
}

// The tail fin: from the tail's root out to the picture's right edge,
// widening to the full height, with a notch of `fork` at its tip.
float TailWeight(const Outline& o, float s, float t, float fork, int pictureHeight) {
    if (s < o.tailStart - 0.02f) return 0;
    float k = Clamp01((s - o.tailStart) / (1 - o.tailStart));
    float rootHalf = 0.5f * (o.Bottom(o.tailStart) - o.Top(o.tailStart));
    float half = rootHalf + (0.5f - rootHalf) * std::sqrt(k);
    float off = std::fabs(t - 0.5f);
    float soft = 2.0f / pictureHeight;
    float inside = Smooth(-soft, soft, half - off);
    float notch = fork * k * k;
    return inside * Smooth(-soft, soft, off - notch);
}

struct FishLook {
    Outline outline;
    std::vector<Fin> fins;
    float fork;
    // The flank's colour at (s, across), across -1 at the back, 1 at the belly.
    std::function<Color(float s, float across, int x, int y)> body;
    std::function<Color(float s, float t, int x, int y)> fin;
    std::function<Color(float s, float t, int x, int y)> tail;
    float scaleSize;
    float scaleContrast;
    Color finRim = {0, 0, 0, 0};  // a margin along the fins' free edges, if any
    float finRimWidth = 0;        // in t
};

// Body over fins over a surround of fin membrane, so that wherever the
// mesh's fins reach, they wear fin colours.
void PaintFishLook(Canvas* c, const FishLook& look) {
    int w = c->width(), h = c->height();
    const Outline& o = look.outline;
    c->Each([&](int x, int y, const Color&) {
        float s = (x + 0.5f) / w, t = (y + 0.5f) / h;
        float across = o.Across(s, t);
        float inBody = BodyWeight(o, s, t, h);
        float sBody = std::min(s, o.tailStart);
        Color flank = look.body(sBody, std::clamp(across, -1.0f, 1.0f), x, y);
        flank = Scale(flank, Roundness(across) * Scales(x, y, look.scaleSize, look.scaleContrast));
        Color membrane = look.fin(s, t, x, y);
        Color surround = Scale(membrane, 0.92f);
        float finWeight = 0, rim = 0;
        for (const Fin& f : look.fins) {
            float edge = 0;
            float weight = FinWeight(o, f, s, t, h, look.finRimWidth, &edge);
            if (weight > finWeight) {
                finWeight = weight;
                rim = edge;
            }
        }
        Color fin = Mix(membrane, look.finRim, rim * look.finRim.a);
        Color colour = Mix(surround, fin, finWeight);
        colour = Mix(colour, look.tail(s, t, x, y), TailWeight(o, s, t, look.fork, h));
        return Mix(colour, flank, inBody);
    });
}

}  // namespace

bool PaintAngelfish(const std::string& path) {
    // Tall and flat (7.1 x 4.6): a silver disc with four black bars and tall
    // swept fins above and below.
    const int w = 1024, h = 664;
    Canvas c(w, h);
    Color silver = Hex(0xe4e7e2), gold = Hex(0xd8b25a), bar = Hex(0x17171a), fin = Hex(0xb4bcc0);
    const float bars[] = {0.13f, 0.36f, 0.6f, 0.84f};
    auto barred = [&](Color base, float s, float t, float strength) {
        for (float b : bars) {
            float d = std::fabs(s - b - 0.015f * std::sin(t * 9));
            base = Mix(base, bar, strength * Smooth(0.03f, 0.018f, d));
        }
        return base;
    };
    FishLook look;
    look.outline = {0.76f, 0.12f, 0.88f, 0.4f};
    look.fins = {{0.28f, 0.78f, 0.12f, true, 0.5f}, {0.28f, 0.78f, 0.12f, false, 0.5f}};
    look.fork = 0.12f;
    look.body = [&](float s, float across, int, int) {
        Color body = Mix(silver, gold, Clamp01(0.5f - s * 1.3f - across * 0.2f));
        body = Mix(body, Hex(0x8e9396), Clamp01(-across - 0.3f) * 0.5f);
        return barred(body, s, across, 0.92f);
    };
    look.fin = [&](float s, float t, int x, int y) {
        Color membrane = Scale(fin, 0.9f + 0.12f * Rays(x, y, 1, t < 0.5f ? -1.2f : 1.2f, 14));
        return barred(membrane, s, t, 0.75f);
    };
    look.tail = [&](float s, float t, int x, int y) {
        Color membrane = Scale(fin, 0.9f + 0.12f * TailRays(x, y, 0.7f * w, 0.5f * h, 40));
        return barred(membrane, s, t, 0.6f);
    };
    look.scaleSize = 16;
    look.scaleContrast = 0.5f;
    PaintFishLook(&c, look);
    PaintGill(&c, look.outline, 0.24f, 0.3f);
    PaintMouth(&c, 0.47f);
    PaintEye(&c, 0.11f * w, 0.43f * h, 0.035f * h + 8, Hex(0xc8282a));
    return c.SaveJpeg(path, 88);
}

bool PaintGoldfish(const std::string& path) {
    // Long (9.8 x 4.0) with a big flowing double tail.
    const int w = 1200, h = 490;
    Canvas c(w, h);
    Color orange = Hex(0xf07a12), gold = Hex(0xffc14a), belly = Hex(0xffe3a0), fin = Hex(0xff9a30);
    FishLook look;
    look.outline = {0.56f, 0.24f, 0.9f, 0.3f};
    look.fins = {{0.26f, 0.47f, 0.26f, true, 0.35f},
                 {0.2f, 0.37f, 0.12f, false, 0.5f},
                 {0.38f, 0.55f, 0.12f, false, 0.5f}};
    look.fork = 0.18f;
    look.body = [&](float, float across, int x, int y) {
        Color body = Mix(Scale(orange, 0.9f), gold, Clamp01(0.5f + 0.5f * across));
        body = Mix(body, belly, Smooth(0.4f, 0.95f, across));
        float shimmer = 0.5f + 0.5f * Noise(x / 40.0f, y / 40.0f, 256, 256, 1150);
        return Scale(body, 0.95f + 0.1f * shimmer);
    };
    look.fin = [&](float, float t, int x, int y) {
        Color veil = Mix(fin, Hex(0xffe0b8), 0.3f);
        return Scale(veil, 0.9f + 0.12f * Rays(x, y, 1, t < 0.5f ? -1.5f : 1.5f, 12));
    };
    look.tail = [&](float s, float, int x, int y) {
        float spread = Clamp01((s - 0.56f) / 0.44f);
        Color veil = Mix(fin, Hex(0xfff0d8), spread * 0.7f);
        return Scale(veil, 0.88f + 0.14f * TailRays(x, y, 0.54f * w, 0.56f * h, 50));
    };
    look.scaleSize = 26;
    look.scaleContrast = 1.0f;
    PaintFishLook(&c, look);
    PaintGill(&c, look.outline, 0.2f, 0.3f);
    PaintMouth(&c, 0.5f);
    PaintEye(&c, 0.085f * w, 0.42f * h, 0.05f * h + 6, Hex(0x2a2a2a));
    return c.SaveJpeg(path, 88);
}

bool PaintNeonTetra(const std::string& path) {
    // Slim (5.9 x 1.9): the electric blue line over a red rear belly.
    const int w = 960, h = 310;
    Canvas c(w, h);
    Color back = Hex(0x5d5a3c), blue = Hex(0x3ee0ff), deepBlue = Hex(0x2a5cff), red = Hex(0xe0243a);
    Color silver = Hex(0xe8ece8), fin = Hex(0xbfc6c6);
    FishLook look;
    look.outline = {0.77f, 0.27f, 0.85f, 0.4f};
    look.fins = {{0.37f, 0.54f, 0.28f, true, 0.45f}, {0.49f, 0.68f, 0.16f, false, 0.5f}};
    look.fork = 0.3f;
    look.body = [&](float s, float across, int, int) {
        Color body = Mix(back, silver, Smooth(-0.3f, 0.5f, across));
        float redZone = Smooth(0.36f, 0.46f, s) * Smooth(-0.15f, 0.05f, across);
        body = Mix(body, red, 0.95f * redZone);
        float line = std::fabs(across + 0.3f);
        float along = Smooth(0.08f, 0.14f, s) * Smooth(0.78f, 0.66f, s);
        float glow = along * Smooth(0.3f, 0.1f, line);
        return Mix(body, Mix(deepBlue, blue, Smooth(0.18f, 0.0f, line)), glow);
    };
    look.fin = [&](float, float, int x, int y) {
        return Scale(fin, 0.9f + 0.1f * Rays(x, y, 1, -1, 8));
    };
    look.tail = [&](float s, float, int x, int y) {
        Color root = Mix(red, fin, 0.4f);
        Color colour = Mix(root, fin, Smooth(0.78f, 0.88f, s));
        return Scale(colour, 0.9f + 0.12f * TailRays(x, y, 0.74f * w, 0.5f * h, 30));
    };
    look.scaleSize = 12;
    look.scaleContrast = 0.6f;
    PaintFishLook(&c, look);
    PaintGill(&c, look.outline, 0.19f, 0.25f);
    PaintMouth(&c, 0.52f);
    PaintEye(&c, 0.075f * w, 0.43f * h, 0.09f * h, Hex(0x9aa6b0));
    return c.SaveJpeg(path, 88);
}

bool PaintClownfish(const std::string& path) {
    // Deep and stout (11.3 x 7.3): orange with three black-edged white bands
    // and black-rimmed rounded fins.
    const int w = 1024, h = 662;
    Canvas c(w, h);
    Color orange = Hex(0xf26b12), light = Hex(0xffa040), white = Hex(0xfbfbf6),
          black = Hex(0x101010);
    auto bands = [&](Color base, float s, float across) {
        float bow = 1 - across * across;
        const float centre[3] = {0.2f + 0.03f * bow, 0.45f - 0.04f * bow, 0.655f};
        const float half[3] = {0.045f, 0.055f, 0.025f};
        for (int i = 0; i < 3; ++i) {
            float d = std::fabs(s - centre[i]);
            base = Mix(base, black, Smooth(half[i] + 0.018f, half[i] + 0.008f, d));
            base = Mix(base, white, Smooth(half[i], half[i] - 0.006f, d));
        }
        return base;
    };
    FishLook look;
    look.outline = {0.68f, 0.25f, 0.8f, 0.35f};
    look.fins = {{0.18f, 0.8f, 0.26f, true, 0.85f}, {0.34f, 0.8f, 0.2f, false, 0.85f}};
    look.fork = 0.0f;
    look.body = [&](float s, float across, int, int) {
        Color body = Mix(Scale(orange, 0.9f), light, Clamp01(0.4f + 0.4f * across));
        return bands(body, s, across);
    };
    look.fin = [&](float s, float t, int x, int y) {
        Color fin = Scale(orange, 0.9f + 0.12f * Rays(x, y, 1, t < 0.5f ? -1 : 1, 16));
        return s < 0.56f ? bands(fin, s, 0) : fin;
    };
    look.finRim = black;
    look.finRimWidth = 0.05f;
    look.tail = [&](float s, float, int x, int y) {
        Color fin = Scale(orange, 0.9f + 0.12f * TailRays(x, y, 0.66f * w, 0.52f * h, 30));
        fin = Mix(fin, black, Smooth(0.93f, 0.955f, s));
        return Mix(fin, white, Smooth(0.975f, 0.99f, s));
    };
    look.scaleSize = 20;
    look.scaleContrast = 0.6f;
    PaintFishLook(&c, look);
    PaintMouth(&c, 0.5f);
    PaintEye(&c, 0.1f * w, 0.42f * h, 0.04f * h + 8, Hex(0xe07a20));
    return c.SaveJpeg(path, 88);
}

bool PaintBlueTang(const std::string& path) {
    // Oval (5.8 x 3.0): royal blue, a black loop enclosing a blue patch,
    // yellow tail with black rims.
    const int w = 1024, h = 530;
    Canvas c(w, h);
    Color blue = Hex(0x1e4fd6), paleBlue = Hex(0x4f8cf0), black = Hex(0x0c0d18),
          yellow = Hex(0xffd21c);
    FishLook look;
    look.outline = {0.8f, 0.15f, 0.88f, 0.42f};
    look.fins = {{0.18f, 0.8f, 0.15f, true, 0.5f}, {0.3f, 0.8f, 0.12f, false, 0.5f}};
    look.fork = 0.08f;
    look.body = [&](float s, float across, int, int) {
        Color body = Mix(blue, paleBlue, Clamp01(0.3f + 0.4f * across));
        // A black band from the eye back along the upper flank to the tail,
        // and a loop down around an oval patch of blue.
        float upper = std::fabs(across + 0.4f + 0.3f * (s - 0.5f));
        float band = Smooth(0.24f, 0.17f, upper) * Smooth(0.08f, 0.14f, s);
        float loop = std::fabs(EllipseDistance(s * 2, across, 1.12f, 0.1f, 0.36f, 0.44f));
        float loopBand = Smooth(0.15f, 0.09f, loop) * Smooth(0.3f, 0.42f, s);
        return Mix(body, black, std::max(band, loopBand));
    };
    look.fin = [&](float, float t, int x, int y) {
        return Scale(blue, 0.85f + 0.12f * Rays(x, y, 1, t < 0.5f ? -0.6f : 0.6f, 12));
    };
    look.finRim = black;
    look.finRimWidth = 0.04f;
    look.tail = [&](float, float t, int x, int y) {
        Color fin = Scale(yellow, 0.9f + 0.12f * TailRays(x, y, 0.78f * w, 0.5f * h, 24));
        return Mix(fin, black, Smooth(0.1f, 0.05f, std::min(t, 1 - t)));
    };
    look.scaleSize = 12;
    look.scaleContrast = 0.3f;
    PaintFishLook(&c, look);
    // A yellow pectoral fin behind the gill.
    c.Shape(
        0.16f * w, 0.45f * h, 0.34f * w, 0.72f * h,
        [&](float x, float y) {
            return EllipseDistance(x, y, 0.25f * w, 0.6f * h, 0.075f * w, 0.045f * h);
        },
        [&](float x, float y) {
            return Scale(yellow, 0.88f + 0.15f * TailRays(x, y, 0.17f * w, 0.58f * h, 40));
        });
    PaintGill(&c, look.outline, 0.22f, 0.35f);
    PaintMouth(&c, 0.52f);
    PaintEye(&c, 0.1f * w, 0.42f * h, 0.05f * h + 6, Hex(0x1a1a1a));
    return c.SaveJpeg(path, 88);
}

}  // namespace paint
