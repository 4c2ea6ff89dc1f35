// Windows for the benchmarks, on the machine's own GL (llvmpipe under Xvfb
// here): a window whose context is current while it is open.
#pragma once

#include <string>

#include "platform/window/window.h"

class BenchWindow {
public:
    BenchWindow(int width, int height);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    // False, with the reason, when there is no display or no context.
    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    platform::WindowHandle window() const { return window_; }
    platform::GlContextHandle context() const { return context_; }

private:
    platform::WindowHandle window_ = nullptr;
    platform::GlContextHandle context_ = nullptr;
    std::string error_;
};

// A window of this size for the whole run, set up as the show's start-up
// leaves it: its context, both fonts, the show's pictures with their
// mipmaps, and each frame presented by glFinish. False when there is no
// display; later calls return what the first did.
bool OpenShowBenchWindow(int width, int height);
