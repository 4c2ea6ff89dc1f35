/*
 * Color helpers, seeded hash and noise functions, signed distance functions and a floating-point
 * RGBA canvas for procedural pictures. A shape is drawn by giving Canvas::Shape a bounding box and
 * a signed distance function, whose value in pixels becomes antialiased coverage that Over blends
 * in. Noise and Cellular wrap their lattice by a period, and a canvas in wrap mode wraps its
 * pixels, so together they can make tileable textures. Random values come from Random or Hash with
 * an explicit seed, so equal inputs give equal pixels, and SavePng or SaveJpeg quantize the canvas
 * to bytes at the end.
 */
#include "paint.h"

#include <algorithm>
#include <cstdio>

#include "platform/image/image_write.h"

namespace paint {

// Unpacks 0xRRGGBB into 0..1 channels: 0xff8000 gives r 1, g 128/255 (about 0.502) and b 0.
Color Hex(uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
            alpha};
}

// t is not clamped, so values outside 0..1 extrapolate past a or b.
Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color Scale(const Color& c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Smoothstep: v at or below edge0 gives 0 and at or above edge1 gives 1, with zero slope at both
// ends.
float Smooth(float edge0, float edge1, float v) {
    float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Always in [0, 1), negatives included: -0.25 gives 0.75.
float Fract(float v) {
    return v - std::floor(v);
}

// Each call adds a fixed odd step to the state and mixes the result, so the sequence depends only
// on the starting state.
uint64_t Random::Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

float Random::Uniform(float low, float high) {
    // The top 24 bits over 2^24 give a fraction in [0, 1) that a float holds exactly, which is
    // then mapped onto low..high.
    return low + (high - low) * static_cast<float>((Next() >> 40) / 16777216.0);
}

int Random::Below(int n) {
    return static_cast<int>(Next() % static_cast<uint64_t>(n));
}

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    // The seed and both coordinates are mixed by multiplication, then xor-shifted and multiplied
    // so that neighbouring inputs give unrelated outputs.
    uint32_t h = seed * 0x9e3779b9u ^ static_cast<uint32_t>(x) * 0x85ebca6bu ^
                 static_cast<uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float HashUnit(int32_t x, int32_t y, uint32_t seed) {
    return (Hash(x, y, seed) >> 8) / 16777216.0f;
}

namespace {

// A modulo that never goes negative: Wrap(-1, 8) is 7.
int Wrap(int v, int period) {
    int m = v % period;
    return m < 0 ? m + period : m;
}

float Fade(float t) {
    // 6t^5 - 15t^4 + 10t^3 runs from 0 to 1 with flat first and second derivatives at both ends,
    // so lattice cells join without creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float GradientDot(int ix, int iy, float dx, float dy, uint32_t seed) {
    // Each lattice point takes a direction from its hash, and its contribution is the dot product
    // of that direction with the offset to the sample.
    float angle = HashUnit(ix, iy, seed) * 2 * kPi;
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

}  // namespace

float Noise(float x, float y, int periodX, int periodY, uint32_t seed) {
    int ix = static_cast<int>(std::floor(x));
    int iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Wrapping lattice coordinates by the period makes the noise repeat every periodX by periodY
    // units.
    int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    float a = GradientDot(x0, y0, fx, fy, seed);
    float b = GradientDot(x1, y0, fx - 1, fy, seed);
    float c = GradientDot(x0, y1, fx, fy - 1, seed);
    float d = GradientDot(x1, y1, fx - 1, fy - 1, seed);
    float u = Fade(fx), v = Fade(fy);
    // Bilinear blend of the four corner contributions with faded weights; at an integer point the
    // nearest corner's offset is zero, so the result is 0.
    return 1.41f * (a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v);
}

float Fbm(float x, float y, int periodX, int periodY, int octaves, uint32_t seed, float gain) {
    float sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave uses its own seed and doubles both frequency and period, so every octave
        // keeps the same tiling.
        sum += amplitude * Noise(x, y, periodX, periodY, seed + 977u * i);
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        periodX *= 2;
        periodY *= 2;
    }
    // Dividing by the summed amplitudes keeps a single octave's range; with gain 0.5 and three
    // octaves the divisor is 1 + 0.5 + 0.25 = 1.75.
    return sum / norm;
}

Cells Cellular(float x, float y, int periodX, int periodY, uint32_t seed, float jitter) {
    int ix = static_cast<int>(std::floor(x));
    int iy = static_cast<int>(std::floor(y));
    Cells cells;
    cells.nearest = cells.second = 1e9f;
    // Each feature point is its cell's center shifted by up to half the jitter on each axis, and a
    // two-cell margin around the sample's cell is searched.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            int cx = ix + dx, cy = iy + dy;
            int wx = Wrap(cx, periodX), wy = Wrap(cy, periodY);
            float px = cx + 0.5f + (HashUnit(wx, wy, seed) - 0.5f) * jitter;
            float py = cy + 0.5f + (HashUnit(wx, wy, seed + 1) - 0.5f) * jitter;
            float d = std::hypot(px - x, py - y);
            if (d < cells.nearest) {
                cells.second = cells.nearest;
                cells.nearest = d;
                // The id is hashed from wrapped cell coordinates, so repeated tiles match, while
                // pointX and pointY stay in unwrapped space.
                cells.id = Hash(wx, wy, seed + 2);
                cells.pointX = px;
                cells.pointY = py;
            } else if (d < cells.second) {
                cells.second = d;
            }
        }
    }
    return cells;
}

// Signed distances, here and below, are negative inside, zero on the edge and positive outside, in
// the units of x and y.
float CircleDistance(float x, float y, float cx, float cy, float radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle estimate, corrected by the gradient length: good near the edge.
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    // k is 1 on the ellipse; dividing k - 1 by the length of k's gradient turns it into an
    // approximate distance.
    float k = std::hypot(nx, ny);
    if (k < 1e-6f) return -std::min(rx, ry);
    float gx = nx / rx, gy = ny / ry;
    float g = std::hypot(gx, gy) / k;
    return (k - 1) / std::max(g, 1e-6f);
}

float BoxDistance(float x, float y, float cx, float cy, float halfW, float halfH, float corner) {
    // The box is shrunk by the corner radius and the result reduced by the same amount, which
    // rounds the corners; at the center this gives -min(halfW, halfH).
    float qx = std::fabs(x - cx) - halfW + corner;
    float qy = std::fabs(y - cy) - halfH + corner;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float radius) {
    float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    float len2 = vx * vx + vy * vy;
    // The point is projected onto the segment and clamped to its ends; a zero-length segment
    // counts as the point a, and subtracting radius gives a capsule.
    float t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - vx * t, py - vy * t) - radius;
}

float PolygonDistance(float x, float y, const std::vector<Point>& polygon) {
    size_t n = polygon.size();
    float best = 1e9f;
    bool inside = false;
    // The distance is the nearest edge, and the sign comes from an even-odd count of edge
    // crossings by a ray toward +x, so winding order does not matter.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        best = std::min(best, SegmentDistance(x, y, a.x, a.y, b.x, b.y, 0.0f));
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside ? -best : best;
}

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

Color Canvas::Get(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

Color Canvas::GetWrapped(int x, int y) const {
    return Get(Wrap(x, width_), Wrap(y, height_));
}

void Canvas::Set(int x, int y, const Color& c) {
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Canvas::Over(int x, int y, const Color& c, float coverage) {
    // In wrap mode, off-canvas pixels land on the opposite side; otherwise they are dropped.
    if (wrap_) {
        x = Wrap(x, width_);
        y = Wrap(y, height_);
    } else if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    Color& d = pixels_[static_cast<size_t>(y) * width_ + x];
    float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    // Source-over on straight colors: paint with alpha 0.5 over an opaque pixel gives alpha 1 and
    // an even mix of the two colors.
    float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    float keep = d.a * (1 - a);
    d.r = (c.r * a + d.r * keep) / outA;
    d.g = (c.g * a + d.g * keep) / outA;
    d.b = (c.b * a + d.b * keep) / outA;
    d.a = outA;
}

void Canvas::Each(const std::function<Color(int x, int y, const Color& old)>& paint) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) Set(x, y, paint(x, y, Get(x, y)));
    }
}

void Canvas::Shape(float x0, float y0, float x1, float y1,
                   const std::function<float(float x, float y)>& distance,
                   const std::function<Color(float x, float y)>& color) {
    // The box is rounded outward to whole pixels and, unless the canvas wraps, clipped to the
    // canvas.
    int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
    int ix1 = static_cast<int>(std::ceil(x1)), iy1 = static_cast<int>(std::ceil(y1));
    if (!wrap_) {
        ix0 = std::max(ix0, 0);
        iy0 = std::max(iy0, 0);
        ix1 = std::min(ix1, width_);
        iy1 = std::min(iy1, height_);
    }
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Coverage ramps over one pixel: a pixel center on the edge (distance 0) gets 0.5, and
            // one half a pixel inside gets full coverage.
            float coverage = Clamp01(0.5f - distance(px, py));
            if (coverage > 0) Over(x, y, color(px, py), coverage);
        }
    }
}

void Canvas::Shape(float x0, float y0, float x1, float y1,
                   const std::function<float(float x, float y)>& distance, const Color& color) {
    Shape(x0, y0, x1, y1, distance, [&](float, float) { return color; });
}

void Canvas::Blur(int radius) {
    if (radius < 1) return;
    std::vector<Color> out(pixels_.size());
    // Separable box blur: a horizontal pass, then a vertical one, each 2 * radius + 1 wide and
    // swapping its result into pixels_.
    auto pass = [&](bool horizontal) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                int n = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
                    if (wrap_) {
                        sx = Wrap(sx, width_);
                        sy = Wrap(sy, height_);
                    } else if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) {
                        continue;
                    }
                    Color c = Get(sx, sy);
                    // Weighting by alpha keeps transparent pixels from lending color; alpha is
                    // averaged over only the samples actually taken.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                    ++n;
                }
                Color& o = out[static_cast<size_t>(y) * width_ + x];
                o = a > 0 ? Color{r / a, g / a, b / a, a / n} : Color{0, 0, 0, 0};
            }
        }
        pixels_.swap(out);
    };
    pass(true);
    pass(false);
}

void Canvas::HardenAlpha() {
    // Alpha 0.5 and above becomes opaque; anything below becomes transparent black.
    for (Color& c : pixels_) c = c.a >= 0.5f ? Color{c.r, c.g, c.b, 1} : Color{0, 0, 0, 0};
}

std::vector<float> ShadeHeights(const std::vector<float>& heights, int width, int height,
                                float relief) {
    std::vector<float> light(heights.size());
    const float lx = -0.5f, ly = -0.6f, lz = 0.62f;  // unit vector, upper left and above
    auto at = [&](int x, int y) {
        return heights[static_cast<size_t>(Wrap(y, height)) * width + Wrap(x, width)];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Central differences on wrapped neighbours, scaled by relief, give the slope, and the
            // normal (-dx, -dy, 1)/len is dotted with the light.
            float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * relief;
            float dy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * relief;
            float len = std::sqrt(dx * dx + dy * dy + 1);
            float facing = (-dx * lx - dy * ly + lz) / len;
            // Dividing by lz makes a flat surface exactly 1, so slopes turned toward the light
            // exceed 1.
            light[static_cast<size_t>(y) * width + x] = std::max(0.0f, facing) / lz;
        }
    }
    return light;
}

namespace {

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

}  // namespace

bool Canvas::SavePng(const std::string& path, bool alpha) const {
    platform::PngPicture picture;
    picture.width = static_cast<uint32_t>(width_);
    picture.height = static_cast<uint32_t>(height_);
    picture.colorType = alpha ? 6 : 2;
    for (const Color& c : pixels_) {
        // Pixels whose alpha rounds to 0 get zero color bytes, so colors that cannot be seen never
        // change the file.
        bool clear = alpha && ToByte(c.a) == 0;
        picture.samples.push_back(clear ? 0 : ToByte(c.r));
        picture.samples.push_back(clear ? 0 : ToByte(c.g));
        picture.samples.push_back(clear ? 0 : ToByte(c.b));
        if (alpha) picture.samples.push_back(ToByte(c.a));
    }
    std::vector<uint8_t> png;
    std::string error;
    if (!platform::EncodePng(picture, &png, &error) ||
        !platform::WriteFileBytes(path.c_str(), png, &error)) {
        std::fprintf(stderr, "painter: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool Canvas::SaveJpeg(const std::string& path, int quality) const {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels_.size() * 3);
    for (const Color& c : pixels_) {
        // JPEG has no alpha, so each color is multiplied by its alpha, which lays it over black.
        rgb.push_back(ToByte(c.r * c.a));
        rgb.push_back(ToByte(c.g * c.a));
        rgb.push_back(ToByte(c.b * c.a));
    }
    platform::JpegOptions options;
    options.quality = quality;
    std::vector<uint8_t> jpeg;
    std::string error;
    if (!platform::EncodeJpeg(rgb, width_, height_, platform::JpegPixels::Rgb, options, &jpeg,
                              &error) ||
        !platform::WriteFileBytes(path.c_str(), jpeg, &error)) {
        std::fprintf(stderr, "painter: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace paint
