#include "bench_window.h"

BenchWindow::BenchWindow(int width, int height) {
    if (!platform::OpenWindowSystem(&error_)) return;
    window_ = platform::CreateGlWindow(platform::SurfaceFormat::Basic,
                                       platform::Placement::Windowed, width, height);
    if (window_) context_ = platform::CreateGlContext(window_);
    if (!context_) error_ = "no OpenGL context (is DISPLAY set?)";
}

BenchWindow::~BenchWindow() {
    if (context_) {
        platform::MakeGlContextCurrent(nullptr, nullptr);
        platform::DeleteGlContext(context_);
    }
    if (window_) platform::DestroyWindow(window_);
}
