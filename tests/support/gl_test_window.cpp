/*
 * Opens the window system, then a windowed GL window and a context for it. ok() depends on the
 * context alone, and error_ records which step failed. Both readers call glFinish before
 * glReadPixels, so they see the frame just drawn.
 */
#include "support/gl_test_window.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <string>

GlTestWindow::GlTestWindow(int width, int height) : width_(width), height_(height) {
    if (!platform::OpenWindowSystem(&error_)) return;
    window_ = platform::CreateGlWindow(platform::SurfaceFormat::Basic,
                                       platform::Placement::Windowed, width, height);
    if (window_) context_ = platform::CreateGlContext(window_);
    if (!context_) {
        error_ =
            std::string(window_ ? "no GL context" : "no GL window") + " (" + SDL_GetError() + ")";
    } else {
        glViewport(0, 0, width, height);
        glReadBuffer(GL_BACK);
        // A pack alignment of 1 lets rows of any width be read tightly into the buffers below,
        // with no padding at the end of each row.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
}

GlTestWindow::~GlTestWindow() {
    platform::MakeGlContextCurrent(nullptr, nullptr);
    platform::DeleteGlContext(context_);
    platform::DestroyWindow(window_);
}

std::vector<uint8_t> GlTestWindow::ReadBackBuffer() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    glFinish();
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t GlTestWindow::PixelAt(int x, int y) const {
    uint8_t p[4] = {};
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // R goes into the top byte, so an opaque red pixel reads 0xFF0000FF.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
