/*
 * Wraps SDL2 for the show's windows, GL contexts and input. OpenWindowSystem must come first: it
 * picks the video drivers, starts SDL and registers the private quit event type. Windows and
 * contexts are then made with CreateGlWindow and CreateGlContext. PollEvent turns SDL events into
 * WindowEvent values and, when the queue is empty, makes the once-a-second Tick that
 * StartSecondTimer arms, using file-level state read on the polling thread.
 */
#include "platform/window/window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

// Our own event types, registered once with SDL.
// The one-second timer, read by PollEvent on the thread that polls.
constexpr Uint64 kTickMs = 1000;
bool secondTimerRunning = false;
// The time the next tick is due, in SDL milliseconds; each tick made moves it on by one second.
Uint64 nextTickMs = 0;
// All bits set means not yet registered, which is also what SDL_RegisterEvents returns when it has
// no types left, so a failed registration is tried again at the next OpenWindowSystem.
Uint32 quitEventType = static_cast<Uint32>(-1);

void SetColourBits(int red, int green, int blue, int alpha) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha);
}

// Probe makes a hidden 1x1 window. Fullscreen takes the desktop's mode on the given display.
// Windowed is borderless at 0,0 with the given size. NormalWindow has a border and is centred on
// the display.
SDL_Window* TryCreate(Placement placement, int width, int height, int display) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS;
    int x = 0;
    int y = 0;
    switch (placement) {
        case Placement::Probe:
            flags |= SDL_WINDOW_HIDDEN;
            width = height = 1;
            break;
        case Placement::Fullscreen:
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            x = y = static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display));
            break;
        case Placement::Windowed:
            flags |= SDL_WINDOW_SHOWN;
            break;
        case Placement::NormalWindow:
            flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
            x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
            break;
    }
    return SDL_CreateWindow("", x, y, width, height, flags);
}

Key KeyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_LEFTBRACKET:
            return Key::LeftBracket;
        case SDLK_RIGHTBRACKET:
            return Key::RightBracket;
        case SDLK_F1:
            return Key::F1;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            return Key::Plus;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return Key::Minus;
        case SDLK_h:
            return Key::H;
        case SDLK_e:
            return Key::E;
        // Keys not listed come back as Other.
        default:
            return Key::Other;
    }
}

}  // namespace

bool OpenWindowSystem(std::string* error) {
    // A show on a projector must not minimise when another window takes focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Every button press counts, also the one that brings focus to the window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Without a display SDL would fall back to drawing nowhere (offscreen,
    // dummy) and the show would play to nobody; those only when asked for.
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        // A comma-separated list of every driver SDL was built with, minus the two that draw
        // nowhere, set as the hint so that SDL tries only those.
        std::string drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            std::string name = SDL_GetVideoDriver(i);
            if (name == "offscreen" || name == "dummy") continue;
            // Wayland cannot connect without a runtime dir, and its library
            // would say so on stderr in our stead.
            const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
            // Wayland is skipped unless XDG_RUNTIME_DIR is set or WAYLAND_DISPLAY is an absolute
            // socket path, which needs no runtime dir.
            if (name == "wayland" && !SDL_getenv("XDG_RUNTIME_DIR") &&
                !(wayland && wayland[0] == '/'))
                continue;
            drivers += (drivers.empty() ? "" : ",") + name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display available (") + SDL_GetError() + ")";
        return false;
    }
    if (quitEventType == static_cast<Uint32>(-1)) quitEventType = SDL_RegisterEvents(1);
    return true;
}

bool ReadDesktopMode(DisplayMode* mode, int display) {
    SDL_DisplayMode sdlMode{};
    if (SDL_GetDesktopDisplayMode(display, &sdlMode) != 0) return false;
    mode->width = sdlMode.w;
    mode->height = sdlMode.h;
    mode->bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(sdlMode.format));
    return true;
}

int DisplayCount() {
    // SDL gives a negative count on error; that becomes 0.
    return std::max(0, SDL_GetNumVideoDisplays());
}

WindowHandle CreateGlWindow(SurfaceFormat format, Placement placement, int width, int height,
                            int display) {
    // Clears attributes from an earlier call so that they do not carry over into this format.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    switch (format) {
        case SurfaceFormat::Probe: {
            DisplayMode desktop;
            // When the desktop mode cannot be read, 8 bits a channel is assumed; a desktop below
            // 24 bits gets 5-6-5.
            bool deep = !ReadDesktopMode(&desktop) || desktop.bitsPerPixel >= 24;
            if (deep) {
                SetColourBits(8, 8, 8, 0);
            } else {
                SetColourBits(5, 6, 5, 0);
            }
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
            return TryCreate(placement, width, height, display);
        }
        case SurfaceFormat::Multisample8:
            SetColourBits(8, 8, 8, 8);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 8);
            SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
            return TryCreate(placement, width, height, display);
        case SurfaceFormat::Basic:
            SetColourBits(8, 8, 8, 8);
            // The deepest depth buffer the driver has.
            for (int depth : {32, 24, 16}) {
                SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
                if (SDL_Window* window = TryCreate(placement, width, height, display))
                    return window;
            }
            return nullptr;
    }
    // Reached only for a format value outside the listed ones.
    return nullptr;
}

void DestroyWindow(WindowHandle window) {
    if (window) SDL_DestroyWindow(window);
}

void RaiseWindow(WindowHandle window) {
    SDL_RaiseWindow(window);
}

void SetWindowTitle(WindowHandle window, const char* title) {
    if (window) SDL_SetWindowTitle(window, title);
}

GlContextHandle CreateGlContext(WindowHandle window) {
    // Explicitly not shared, whatever attribute an earlier call left set.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return SDL_GL_CreateContext(window);
}

GlContextHandle CreateSharedGlContext(WindowHandle window, GlContextHandle primary) {
    // SDL shares with the context current on this thread, so primary must be current when this is
    // called. The attribute is reset straight after so that later contexts do not share.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating a context makes it current; the primary stays this thread's.
    SDL_GL_MakeCurrent(window, primary);
    return shared;
}

bool MakeGlContextCurrent(WindowHandle window, GlContextHandle context) {
    // A null context releases the current one, with a null window passed alongside it.
    return SDL_GL_MakeCurrent(context ? window : nullptr, context) == 0;
}

void DeleteGlContext(GlContextHandle context) {
    if (context) SDL_GL_DeleteContext(context);
}

void* GlProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void* GlFunctionIfSupported(const char* name, int coreMajorVersion, const char* extension) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // SDL_atoi reads the leading major number, so a version string of "4.6 ..." gives 4. A string
    // that does not start with digits gives 0, leaving only the extension check.
    bool inCore = version && SDL_atoi(version) >= coreMajorVersion;
    if (!inCore && !SDL_GL_ExtensionSupported(extension)) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

bool MultisamplingActive() {
    GLint buffers = 0;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    // True only when the current draw framebuffer has sample buffers and more than one sample.
    return buffers > 0 && samples > 1;
}

void HideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

void SwapWindow(WindowHandle window) {
    SDL_GL_SwapWindow(window);
}

bool StartSecondTimer() {
    secondTimerRunning = true;
    // The first tick is due one second after arming; a second call restarts the count.
    nextTickMs = SDL_GetTicks64() + kTickMs;
    return true;
}

bool PollEvent(WindowEvent* event) {
    SDL_Event sdl;
    if (!SDL_PollEvent(&sdl)) {
        // A tick is made when the queue is read and nothing else waits, as
        // a system timer message is; one per second due, so none is lost.
        if (!secondTimerRunning || SDL_GetTicks64() < nextTickMs) return false;
        // Adding one period, instead of counting again from now, keeps owed ticks. Armed at 10000
        // ms and polled empty at 13500, three polls each give a tick, for 11000, 12000 and 13000,
        // and the next is then due at 14000.
        nextTickMs += kTickMs;
        *event = WindowEvent{};
        event->kind = EventKind::Tick;
        return true;
    }
    *event = WindowEvent{};
    // SDL's own quit and the type posted by PostQuit both become Quit.
    if (sdl.type == SDL_QUIT || sdl.type == quitEventType) {
        event->kind = EventKind::Quit;
    } else if (sdl.type == SDL_KEYDOWN) {
        event->kind = EventKind::KeyDown;
        event->key = KeyOf(sdl.key.keysym.sym);
        event->repeat = sdl.key.repeat != 0;
        event->ctrl = (sdl.key.keysym.mod & KMOD_CTRL) != 0;
        event->shift = (sdl.key.keysym.mod & KMOD_SHIFT) != 0;
    } else if (sdl.type == SDL_MOUSEBUTTONDOWN) {
        event->kind = EventKind::MouseButtonDown;
        switch (sdl.button.button) {
            case SDL_BUTTON_LEFT:
                event->button = MouseButton::Left;
                break;
            case SDL_BUTTON_MIDDLE:
                event->button = MouseButton::Middle;
                break;
            case SDL_BUTTON_RIGHT:
                event->button = MouseButton::Right;
                break;
            default:
                event->button = MouseButton::Other;
                break;
        }
    } else if (sdl.type == SDL_WINDOWEVENT && sdl.window.event == SDL_WINDOWEVENT_CLOSE) {
        event->kind = EventKind::CloseRequest;
    }
    // Any other SDL event still returns true with the default kind, so the caller keeps draining
    // the queue.
    return true;
}

void PostQuit() {
    SDL_Event event{};
    event.type = quitEventType;
    // SDL_PushEvent may be called from any thread, so another thread can end the polling loop with
    // this.
    SDL_PushEvent(&event);
}

}  // namespace platform
