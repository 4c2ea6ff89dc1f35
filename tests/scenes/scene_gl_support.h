// Shared pieces of the scene GL tests: pictures of known colours in the
// show's texture numbers, pixels read back as colours, and where eye-space
// points land on the screen.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& c);
bool Near(const Colour& a, const Colour& b, int tolerance);

// Fills texture `number` with a picture whose texel (x, row) is colour(x,
// row), row 0 uploaded first (t = 0), sampled nearest, clamped at its edges.
void FillTexture(GLuint number, int width, int height,
                 const std::function<std::array<uint8_t, 4>(int x, int row)>& colour);
void FillTexture(GLuint number, std::array<uint8_t, 4> colour);

// Decodes a picture made in memory into texture `number` through the loader,
// flipped or not as the show's picture table says for that number.
void LoadPictureAs(GLuint number, int width, int height,
                   const std::function<std::array<uint8_t, 4>(int x, int y)>& colour);

// The back buffer's colours, bottom row first.
class Frame {
public:
    static Frame Read(int width, int height);
    Colour At(int x, int y) const;
    float DepthAt(int x, int y) const { return depth_[size_t(y) * width_ + x]; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
    std::vector<float> depth_;
};

struct Viewport {
    int x, y, width, height;
};
Viewport CurrentViewport();

// The window pixel where eye-space point (x, y, z) lands, under the current
// projection and viewport, after `modelview` (column-major; null: identity).
struct Pixel {
    int x, y;
};
Pixel ProjectToPixel(double x, double y, double z, const double* modelview = nullptr);

// Eye-space units per pixel row at `depth` in front of the camera.
double PixelsPerUnitAt(double depth);
