// A small procedural painting kit: a float canvas, anti-aliased shapes from
// signed distances, periodic noise for seamless textures, and a seeded
// random source whose output does not depend on the standard library.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace paint {

constexpr float kPi = 3.14159265358979f;

// Straight (not premultiplied) colour, every channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color Hex(uint32_t rgb, float alpha = 1.0f);
Color Mix(const Color& a, const Color& b, float t);
Color Scale(const Color& c, float factor);  // colour times factor, alpha kept
float Clamp01(float v);
float Smooth(float edge0, float edge1, float v);  // smoothstep
float Fract(float v);

// splitmix64: the same numbers on every machine and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    float Uniform(float low = 0.0f, float high = 1.0f);
    int Below(int n);

private:
    uint64_t state_;
};

uint32_t Hash(int32_t x, int32_t y, uint32_t seed);
float HashUnit(int32_t x, int32_t y, uint32_t seed);  // 0..1

// Gradient noise with a period of (periodX, periodY) lattice cells, about
// -1..1. Tileable: a picture of W pixels that maps x to px / W * periodX
// joins seamlessly at its edges.
float Noise(float x, float y, int periodX, int periodY, uint32_t seed);
// Fractal sum of Noise: each octave doubles frequency and period, halves weight.
float Fbm(float x, float y, int periodX, int periodY, int octaves, uint32_t seed,
          float gain = 0.5f);

// Periodic cellular pattern: distances to the nearest and second nearest
// feature point (in lattice units), and the nearest cell's identity.
struct Cells {
    float nearest = 0;
    float second = 0;
    uint32_t id = 0;
    float pointX = 0, pointY = 0;  // the nearest feature point
};
Cells Cellular(float x, float y, int periodX, int periodY, uint32_t seed, float jitter = 0.85f);

// Signed distances in pixels, negative inside.
float CircleDistance(float x, float y, float cx, float cy, float radius);
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float BoxDistance(float x, float y, float cx, float cy, float halfW, float halfH,
                  float corner = 0.0f);
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float radius);
struct Point {
    float x, y;
};
float PolygonDistance(float x, float y, const std::vector<Point>& polygon);

class Canvas {
public:
    Canvas(int width, int height, Color fill = {0, 0, 0, 0});
    int width() const { return width_; }
    int height() const { return height_; }
    // Seamless textures: shapes crossing an edge go on at the opposite one.
    void SetWrap(bool wrap) { wrap_ = wrap; }

    Color Get(int x, int y) const;
    Color GetWrapped(int x, int y) const;
    void Set(int x, int y, const Color& c);
    // Lays `c` over the pixel with its alpha times `coverage`.
    void Over(int x, int y, const Color& c, float coverage = 1.0f);

    // Every pixel: its new colour from its position and old colour.
    void Each(const std::function<Color(int x, int y, const Color& old)>& paint);

    // The shape whose signed distance is `distance` (pixels, negative inside),
    // within the box [x0, x1) x [y0, y1), anti-aliased over one pixel,
    // coloured by `color` at each pixel centre.
    void Shape(float x0, float y0, float x1, float y1,
               const std::function<float(float x, float y)>& distance,
               const std::function<Color(float x, float y)>& color);
    void Shape(float x0, float y0, float x1, float y1,
               const std::function<float(float x, float y)>& distance, const Color& color);

    // Box blur of the given radius in both directions (wrapping when set).
    void Blur(int radius);

    bool SavePng(const std::string& path, bool alpha) const;
    bool SaveJpeg(const std::string& path, int quality) const;
    // Alpha forced to 0 or 1 (at one half); colour kept where opaque.
    void HardenAlpha();

private:
    int width_;
    int height_;
    bool wrap_ = false;
    std::vector<Color> pixels_;
};

// Light falling from the upper left on a height field (row-major, width x
// height, wrapping at the edges): 1 where flat, more on slopes that face
// the light, less on those turned away.
std::vector<float> ShadeHeights(const std::vector<float>& heights, int width, int height,
                                float relief);

// Bold stroke lettering: capitals, digits and a few signs on a 4 x 6 grid.
// Draws `text` with its top-left at (x, y), each letter `size` pixels high,
// strokes `weight` pixels thick. Returns the width drawn.
float TextWidth(const std::string& text, float size, float weight);
float DrawText(Canvas* canvas, const std::string& text, float x, float y, float size, float weight,
               const Color& color);

}  // namespace paint
