// The window layer: display mode, GL windows and contexts, the one-second
// timer and the event queue, on SDL2. Everything here runs on the main thread
// except MakeGlContextCurrent, which the loader thread calls for its own context.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace platform {

using WindowHandle = SDL_Window*;
using GlContextHandle = void*;

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// Starts the video, timer and event subsystems. False, with a one-line
// reason in *error, when there is no display to open.
bool OpenWindowSystem(std::string* error);

// The current mode of display `display` (0 is the primary one).
bool ReadDesktopMode(DisplayMode* mode, int display = 0);
// How many displays the window system has.
int DisplayCount();

enum class SurfaceFormat {
    Probe,         // plain double-buffered, desktop colour depth, 16-bit depth
    Multisample8,  // 8 samples, RGBA 8888, depth 24, stencil 8
    Basic,         // RGBA 8888, the deepest depth buffer available (32, 24, 16)
};

enum class Placement {
    Probe,         // 1 x 1, hidden
    Fullscreen,    // borderless over the whole display, no mode switch
    Windowed,      // borderless, visible, at 0,0, for tests and tools
    NormalWindow,  // with the window system's frame and title, centred on the display
};

// A window whose surface has the given format, on display `display`; null
// when no such format exists.
WindowHandle CreateGlWindow(SurfaceFormat format, Placement placement, int width, int height,
                            int display = 0);
void DestroyWindow(WindowHandle window);
void RaiseWindow(WindowHandle window);
void SetWindowTitle(WindowHandle window, const char* title);

// Creates a context on the window and makes it current; null on failure.
GlContextHandle CreateGlContext(WindowHandle window);
// Creates a context sharing textures and display lists with `primary`, which
// stays current on this thread; null on failure.
GlContextHandle CreateSharedGlContext(WindowHandle window, GlContextHandle primary);
// Makes the context current on this thread; (null, null) releases it.
bool MakeGlContextCurrent(WindowHandle window, GlContextHandle context);
void DeleteGlContext(GlContextHandle context);
void* GlProcAddress(const char* name);
// The entry point of a GL function that the current context really has: core
// since `coreMajorVersion`, or through `extension`. Null otherwise (GLX hands
// out addresses even for functions the driver lacks).
void* GlFunctionIfSupported(const char* name, int coreMajorVersion, const char* extension);
// True when the current context renders with more than one sample per pixel.
bool MultisamplingActive();

// The window system's GL extension list (GLX on X11, WGL on Windows), or
// null where the window system has none to give. Needs a current context.
const char* WindowSystemExtensions(WindowHandle window);
// The name under which that list offers multisampled pixel formats.
extern const char kMultisampleExtension[];

void HideCursor();
void SwapWindow(WindowHandle window);

// A repeating one-second timer: PollEvent gives a Tick event for each
// second due once no other event waits.
bool StartSecondTimer();

enum class EventKind { Quit, KeyDown, MouseButtonDown, Tick, CloseRequest, Other };
enum class Key {
    Escape,
    Space,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    LeftBracket,
    RightBracket,
    F1,
    Up,
    Down,
    Plus,   // '+', '=' (the same key on many layouts) and the keypad's
    Minus,  // '-' and the keypad's
    H,
    E,
    Other
};
enum class MouseButton { Left, Middle, Right, Other };

struct WindowEvent {
    EventKind kind = EventKind::Other;
    Key key = Key::Other;
    bool repeat = false;  // a key held down, sending again
    bool ctrl = false;    // either Ctrl key held with it
    bool shift = false;   // either Shift key held with it
    MouseButton button = MouseButton::Other;
};

// Takes one waiting event, if any, without blocking.
bool PollEvent(WindowEvent* event);
// Queues a Quit event.
void PostQuit();

}  // namespace platform
