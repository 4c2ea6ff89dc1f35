/*
 * Gives the scene tests pictures of known colours in chosen texture numbers, the frame read back
 * as colours and depths, and the window pixel where an eye-space point lands. FillTexture uploads
 * texels straight to GL, while LoadPictureAs encodes them as a PNG and sends that through the
 * show's loader with the flip its picture table gives. Every function works on the current GL
 * context, and the projection helpers read the viewport in force when they are called.
 */
#include "scene_gl_support.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "app/app_context.h"
#include "assets/texture_loader.h"
#include "support/test_pictures.h"

std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Inclusive and per channel: (100, 100, 100) and (102, 99, 100) are near at tolerance 2 but not at
// 1.
bool Near(const Colour& a, const Colour& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

void FillTexture(GLuint number, int width, int height,
                 const std::function<std::array<uint8_t, 4>(int x, int row)>& colour) {
    // Texels go row by row, four bytes each, row 0 first, so row 0 becomes t = 0; a 2x1 picture
    // makes 8 bytes.
    std::vector<uint8_t> texels;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> c = colour(x, row);
            texels.insert(texels.end(), c.begin(), c.end());
        }
    }
    glBindTexture(GL_TEXTURE_2D, number);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    // Nearest sampling with clamped edges gives each texel's colour unmixed with its neighbours,
    // so tests can compare pixels for equality.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void FillTexture(GLuint number, std::array<uint8_t, 4> colour) {
    FillTexture(number, 1, 1, [&](int, int) { return colour; });
}

void LoadPictureAs(GLuint number, int width, int height,
                   const std::function<std::array<uint8_t, 4>(int x, int y)>& colour) {
    const std::vector<uint8_t> png = MakeRgbaPng(width, height, [&](int x, int y) {
        const std::array<uint8_t, 4> c = colour(x, y);
        return Rgba{c[0], c[1], c[2], c[3]};
    });
    // Numbers missing from kTextureFiles load unflipped; if a number appears twice, the last entry
    // wins.
    bool flip = false;
    for (const TextureFile& file : kTextureFiles) {
        if (file.number == number) flip = file.flip;
    }
    LoadTextureMemory(&theApp, number, png.data(), static_cast<int32_t>(png.size()), flip);
}

Frame Frame::Read(int width, int height) {
    Frame frame;
    frame.width_ = width;
    frame.height_ = height;
    frame.rgba_.resize(size_t(width) * height * 4);
    frame.depth_.resize(size_t(width) * height);
    glFinish();
    // Tight packing makes each row exactly width*4 colour bytes and width depth floats, matching
    // the sizes reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba_.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, frame.depth_.data());
    return frame;
}

Colour Frame::At(int x, int y) const {
    // Rows start at the bottom; in a 960-wide frame, (2, 1) starts at byte (960 + 2) * 4 = 3848.
    // Alpha is dropped.
    const uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2]};
}

Viewport CurrentViewport() {
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

Pixel ProjectToPixel(double x, double y, double z, const double* modelview) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    gluProject(x, y, z, modelview ? modelview : identity, projection, viewport, &wx, &wy, &wz);
    // Flooring gives the pixel whose square holds the point: wx = 479.7 is column 479.
    return {static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy))};
}

double PixelsPerUnitAt(double depth) {
    // Half the view's height at that distance for a 45-degree vertical field of view; at depth 8
    // that is about 3.31 units, so a 540-row viewport gives about 81.5 pixels per unit.
    const double halfHeight = depth * std::tan(22.5 * M_PI / 180.0);
    return CurrentViewport().height / (2.0 * halfHeight);
}
