/*
 * Opens a window system, a GL window and its context, and releases them in reverse order.
 * OpenShowBenchWindow keeps one such window for the whole run and readies the show's state in it
 * once.
 */
#include "bench_window.h"

#include <GL/gl.h>

#include "app/app_context.h"
#include "assets/texture_loader.h"
#include "render/outline_text.h"
#include "shell/viewport.h"

BenchWindow::BenchWindow(int width, int height) {
    // On failure error_ keeps the window system's own reason and the constructor stops with
    // context_ still null.
    if (!platform::OpenWindowSystem(&error_)) return;
    window_ = platform::CreateGlWindow(platform::SurfaceFormat::Basic,
                                       platform::Placement::Windowed, width, height);
    if (window_) context_ = platform::CreateGlContext(window_);
    if (!context_) error_ = "no OpenGL context (is DISPLAY set?)";
}

BenchWindow::~BenchWindow() {
    if (context_) {
        // Nothing is made current before the context is deleted.
        platform::MakeGlContextCurrent(nullptr, nullptr);
        platform::DeleteGlContext(context_);
    }
    if (window_) platform::DestroyWindow(window_);
}

namespace {

void FinishFrame() {
    glFinish();
}

}  // namespace

bool OpenShowBenchWindow(int width, int height) {
    // Runs once: later calls, whatever their size, get the first call's result.
    static bool open = [&] {
        static BenchWindow window(width, height);
        if (!window.ok()) return false;
        PrepareShowContext(width, height);
        LoadOutlineFonts();
        // Looked up before LoadAllTextures, which receives theApp, so the pictures can get
        // mipmaps.
        theApp.generateMipmap = reinterpret_cast<GenerateMipmapFn>(
            platform::GlFunctionIfSupported("glGenerateMipmap", 3, "GL_ARB_framebuffer_object"));
        LoadAllTextures(&theApp);
        theApp.presentFrame = FinishFrame;
        return true;
    }();
    return open;
}
