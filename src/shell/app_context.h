// The one application object: the window, its contexts and what the loader
// thread and the text routines need from them.
#pragma once

#include <cstdint>

#include "platform/window.h"

using StartupRoutine = void (*)();
using FrameRoutine = void (*)();
// The loader thread body; it receives the loader's own GL context.
using LoaderThreadRoutine = uint32_t (*)(void* loaderContext);
using GenerateMipmapFn = void (*)(unsigned int target);

constexpr int kFontSlots = 255;

class AppContext {
public:
    // Opens the show window (8-sample multisampling where the window system
    // has it), starts the loader thread, calls `startup` once and then runs
    // the loop, rendering a frame with `frame` whenever no event waits.
    // Ends the process with exit code 0 when the loop ends; returns a
    // non-zero code, after one line on stderr, when no display or context
    // can be had.
    int RunDemo(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader);
    // The same on a plain double-buffered context, without multisampling.
    int RunDemoBasic(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader);

    void SwapFrame();
    // Viewport and projection for the 16:9 picture; width 0 takes the
    // desktop mode's size.
    void SetupViewport(int32_t width, int32_t height);

    GenerateMipmapFn generateMipmap = nullptr;
    platform::GlContextHandle glContext = nullptr;
    // The drawable every context is made current on: the show window.
    platform::WindowHandle deviceContext = nullptr;
    int32_t fontSlotA = 0;
    int32_t fontSlotB = 0;
    uint32_t fontListBasesA[kFontSlots] = {};
    uint32_t fontListBasesB[kFontSlots] = {};
    platform::WindowHandle window = nullptr;
    platform::DisplayMode displayMode;

private:
    // Shared tail of both paths, from the viewport to the end of the loop.
    [[noreturn]] void RunShow(StartupRoutine startup, FrameRoutine frame,
                              LoaderThreadRoutine loader);
};

extern AppContext theApp;
