/*
 * Reads the current back buffer as tightly packed RGB bytes and writes it out as a PNG, turning
 * the rows over on the way.
 */
#include "screenshot.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "platform/image/image_write.h"

bool SaveBackBufferPng(const std::string& path, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> bottomFirst(stride * height);
    // Alignment 1 packs rows at exactly width × 3 bytes, the stride the copy below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst.data());

    // GL reads the bottom row first; PNG starts at the top.
    platform::PngPicture picture;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.colorType = 2;
    picture.samples.resize(bottomFirst.size());
    for (int y = 0; y < height; ++y) {
        // Output row y takes GL row height-1-y: with height 4, row 0 comes from GL row 3.
        std::memcpy(&picture.samples[y * stride], &bottomFirst[(height - 1 - y) * stride], stride);
    }
    std::vector<uint8_t> png;
    return platform::EncodePng(picture, &png) && platform::WriteFileBytes(path.c_str(), png);
}
