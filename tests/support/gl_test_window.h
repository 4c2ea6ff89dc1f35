// A visible window with a plain GL context, for tests that draw and read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

class GlTestWindow {
public:
    GlTestWindow(int width, int height);
    ~GlTestWindow();
    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    // Why there is no window or context, when ok() is false.
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }
    platform::WindowHandle window() const { return window_; }
    platform::GlContextHandle context() const { return context_; }

    // The back buffer as RGBA rows, bottom row first (OpenGL's order).
    std::vector<uint8_t> ReadBackBuffer() const;
    // One RGBA pixel of the back buffer; (0, 0) is the bottom left.
    uint32_t PixelAt(int x, int y) const;

private:
    int width_;
    int height_;
    platform::WindowHandle window_ = nullptr;
    platform::GlContextHandle context_ = nullptr;
    std::string error_;
};
