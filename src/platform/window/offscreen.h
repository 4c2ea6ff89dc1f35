// An off-screen picture to draw the show into, at any size whatever the
// display: a framebuffer object on the current GL context, multisampled when
// asked, read back as RGBA rows. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class OffscreenTarget {
public:
    OffscreenTarget();
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Colour (RGBA 8) and depth (24) buffers of width x height with `samples`
    // per pixel (0: one; negative: up to -samples, as many as the context
    // has). False with a one-line reason when the context has no framebuffer
    // objects, or not of that size or sample count.
    bool Create(int width, int height, int samples, std::string* error);

    // Draws from now on go to the target.
    void Bind();
    // The finished picture as RGBA rows, bottom row first (GL's order),
    // width x height x 4 bytes. Leaves the target bound for drawing.
    void ReadPixels(std::vector<uint8_t>* rgba);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Gl;
    std::unique_ptr<Gl> gl_;
    int width_ = 0;
    int height_ = 0;
    int samples_ = 0;
    uint32_t drawFramebuffer_ = 0;  // multisampled when samples_ > 0
    uint32_t resolveFramebuffer_ = 0;
    uint32_t renderbuffers_[3] = {};
};

}  // namespace platform
