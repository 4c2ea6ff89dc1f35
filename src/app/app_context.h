// The one application object: the window, its contexts and the hooks that
// the modes of running the show set. It holds data only; the layers that
// own them act on it: the shell opens the window and runs the loop, the
// texture loader takes the contexts, the director presents each frame.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// What a frame tells the loop that runs it: drawn, or the show has ended in
// it (event 107, or the music over), and nothing of it was drawn or shown.
enum class FrameResult { Drawn, ShowEnded };

using StartupRoutine = void (*)();
using FrameRoutine = FrameResult (*)();
// The loader thread body; it receives the loader's own GL context.
using LoaderThreadRoutine = uint32_t (*)(void* loaderContext);
using GenerateMipmapFn = void (*)(unsigned int target);

// Where the show window goes: by default fullscreen over the primary
// display, as the show runs; options ask for another display or a normal
// window of a given size.
struct ShowWindowRequest {
    int32_t display = 0;
    int32_t width = 0;  // 0: fullscreen over the display
    int32_t height = 0;
};

struct AppContext {
    GenerateMipmapFn generateMipmap = nullptr;
    platform::GlContextHandle glContext = nullptr;
    // The show window: every context is made current on it.
    platform::WindowHandle window = nullptr;
    platform::DisplayMode displayMode;
    // Shows a finished frame: the shell's swap of the show window, or what
    // a still, a capture or a rehearsal does with it. Null shows nothing.
    void (*presentFrame)() = nullptr;
    // Set before the shell runs the show; the show's own window when left alone.
    ShowWindowRequest windowRequest;
    // Set by a rehearsal, which takes the window's events first and hands
    // on what the show's own handler does.
    void (*handleEvent)(const platform::WindowEvent& event) = nullptr;
    // Set by a capture: ends its progress line before a message of the
    // running show (the crew's commands) takes a line of its own.
    void (*beforeMessage)() = nullptr;
    // Set by the crew's console: the scroller's message may change while the
    // show runs, so start-up prepares every letter of its font.
    bool liveScrollMessage = false;
};

extern AppContext theApp;
