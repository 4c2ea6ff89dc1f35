// The one application object: the window, its contexts and what the loader
// thread and the text routines need from them. Its operations are defined by
// the layers that own them: the loop and viewport by the shell, the text
// routines by the renderer.
#pragma once

#include <cstdint>
#include <span>

#include "platform/window.h"

using StartupRoutine = void (*)();
using FrameRoutine = void (*)();
// The loader thread body; it receives the loader's own GL context.
using LoaderThreadRoutine = uint32_t (*)(void* loaderContext);
using GenerateMipmapFn = void (*)(unsigned int target);

constexpr int kFontSlots = 255;

// The two outline fonts: A ("Arcade") for the clock, the closing word and the
// announcement, B ("Hero Of Fools") for the scroller.
enum class OutlineFontId { A, B };

// Where the show window goes: by default fullscreen over the primary
// display, as the show runs; options ask for another display or a normal
// window of a given size.
struct ShowWindowRequest {
    int32_t display = 0;
    int32_t width = 0;  // 0: fullscreen over the display
    int32_t height = 0;
};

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

    // Shows the finished frame: swaps the window's buffers, or hands the frame
    // to presentFrame when a still or a capture has set it.
    void SwapFrame();
    // Viewport and projection for the 16:9 picture; width 0 takes the
    // desktop mode's size.
    void SetupViewport(int32_t width, int32_t height);

    // Outline text (src/render/outline_text.cpp).
    // Builds the font's 256 glyph lists into `slot` from the font named
    // `faceName`: `fontBytes` when that is their family, a substitute otherwise.
    void BuildOutlineFont(OutlineFontId font, int32_t slot, const char* faceName,
                          std::span<const uint8_t> fontBytes);
    // Draws `length` bytes of `text` (-1: up to the NUL) in font A at the
    // current position, centred horizontally when asked, and leaves the
    // model-view matrix just behind the last glyph.
    void DrawOutlineText(const char* text, bool centre, int32_t length);
    // Draws, in font B, only the glyphs whose right edge plus `offset` lies
    // strictly between -15 and 1; the model-view matrix is left as it was.
    void DrawScrollText(const char* text, int32_t length, float offset);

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
    // Set by stills and captures, which take each frame off-screen, and by
    // a rehearsal, which draws its status line over each frame.
    void (*presentFrame)() = nullptr;
    // Set before RunDemo; the show's own window when left alone.
    ShowWindowRequest windowRequest;
    // Set by a rehearsal, which takes the window's events first and hands
    // on what the show's own handler does.
    void (*handleEvent)(const platform::WindowEvent& event) = nullptr;

private:
    // Shared tail of both paths, from the viewport to the end of the loop.
    [[noreturn]] void RunShow(StartupRoutine startup, FrameRoutine frame,
                              LoaderThreadRoutine loader);
    // The show window's size: the display's, or the normal window's.
    int32_t ShowWidth() const;
    int32_t ShowHeight() const;
};

extern AppContext theApp;
