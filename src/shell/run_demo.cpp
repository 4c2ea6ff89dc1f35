#include "shell/run_demo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "shell/extensions.h"
#include "shell/failure.h"
#include "shell/viewport.h"
#include "shell/window_proc.h"

namespace {

// "0: 1920x1080, 1: 1280x1024": what a crew can pick from.
std::string DisplayList() {
    std::string list;
    for (int i = 0; i < platform::DisplayCount(); ++i) {
        platform::DisplayMode mode;
        if (!platform::ReadDesktopMode(&mode, i)) continue;
        list += (list.empty() ? "" : ", ") + std::to_string(i) + ": " + std::to_string(mode.width) +
                "x" + std::to_string(mode.height);
    }
    return list;
}

bool OpenDisplay(int display, platform::DisplayMode* mode, std::string* error) {
    if (!platform::OpenWindowSystem(error)) return false;
    if (display >= platform::DisplayCount()) {
        *error = "there is no display " + std::to_string(display) + " (the displays are " +
                 DisplayList() + ")";
        return false;
    }
    if (!platform::ReadDesktopMode(mode, display)) {
        *error = "cannot read the mode of display " + std::to_string(display);
        return false;
    }
    return true;
}

// The show window's placement and size: fullscreen over the display, or the
// normal window asked for.
platform::Placement ShowPlacement(const ShowWindowRequest& request) {
    return request.width > 0 ? platform::Placement::NormalWindow : platform::Placement::Fullscreen;
}

// The show window's size: the display's, or the normal window's.
int32_t ShowWidth() {
    const AppContext& app = theApp;
    return app.windowRequest.width > 0 ? app.windowRequest.width : app.displayMode.width;
}

int32_t ShowHeight() {
    const AppContext& app = theApp;
    return app.windowRequest.width > 0 ? app.windowRequest.height : app.displayMode.height;
}

// Shared tail of both paths, from the viewport to the end of the loop.
[[noreturn]] void RunShow(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    AppContext& app = theApp;
    if (app.windowRequest.width > 0) platform::SetWindowTitle(app.window, "interlude");
    platform::StartSecondTimer();
    // The show's own window takes the desktop's size; a normal window its own.
    SetupShowContext(app.windowRequest.width, app.windowRequest.height);
    platform::HideCursor();
    app.generateMipmap = reinterpret_cast<GenerateMipmapFn>(
        platform::GlFunctionIfSupported("glGenerateMipmap", 3, "GL_ARB_framebuffer_object"));
    if (!app.presentFrame) app.presentFrame = SwapShowWindow;

    if (loader) {
        platform::GlContextHandle loaderContext =
            platform::CreateSharedGlContext(app.window, app.glContext);
        std::thread(loader, loaderContext).detach();
    }
    if (startup) startup();

    platform::WindowEvent event;
    do {
        if (platform::PollEvent(&event)) {
            (app.handleEvent ? app.handleEvent : WindowProc)(event);
        } else if (frame && frame() == FrameResult::ShowEnded) {
            break;  // at once: nothing more is drawn or shown
        }
    } while (event.kind != platform::EventKind::Quit);

    // Nothing is released: the process takes the window, its contexts, the
    // sound's thread and the loader with it. The one place where the process
    // ends other than by returning from main.
    std::_Exit(0);
}

}  // namespace

void SwapShowWindow() {
    platform::SwapWindow(theApp.window);
}

int RunDemo(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    AppContext& app = theApp;
    std::string error;
    if (!OpenDisplay(app.windowRequest.display, &app.displayMode, &error)) return Fail(error);
    app.generateMipmap = nullptr;

    // A hidden probe with a plain context asks the window system whether it
    // has multisampled formats at all.
    app.window =
        platform::CreateGlWindow(platform::SurfaceFormat::Probe, platform::Placement::Probe, 1, 1);
    app.glContext = app.window ? platform::CreateGlContext(app.window) : nullptr;
    const char* extensions = app.glContext ? platform::WindowSystemExtensions(app.window) : nullptr;
    // A window system without an extension list gets the multisample attempt.
    bool listed = !extensions || HasExtension(extensions, platform::kMultisampleExtension);
    platform::DeleteGlContext(app.glContext);
    platform::DestroyWindow(app.window);
    app.glContext = nullptr;
    app.window = nullptr;
    if (!listed) return RunDemoBasic(startup, frame, loader);

    app.window = platform::CreateGlWindow(platform::SurfaceFormat::Multisample8,
                                          ShowPlacement(app.windowRequest), ShowWidth(),
                                          ShowHeight(), app.windowRequest.display);
    app.glContext = app.window ? platform::CreateGlContext(app.window) : nullptr;
    if (!app.glContext || !platform::MultisamplingActive()) {
        // No 8-sample format here: the plain path is the one made for that.
        platform::DeleteGlContext(app.glContext);
        platform::DestroyWindow(app.window);
        app.glContext = nullptr;
        app.window = nullptr;
        return RunDemoBasic(startup, frame, loader);
    }
    platform::RaiseWindow(app.window);
    RunShow(startup, frame, loader);
}

int RunDemoBasic(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    AppContext& app = theApp;
    std::string error;
    if (!OpenDisplay(app.windowRequest.display, &app.displayMode, &error)) return Fail(error);
    app.window =
        platform::CreateGlWindow(platform::SurfaceFormat::Basic, ShowPlacement(app.windowRequest),
                                 ShowWidth(), ShowHeight(), app.windowRequest.display);
    if (!app.window) return Fail("no OpenGL pixel format available for the show window");
    platform::HideCursor();
    app.glContext = platform::CreateGlContext(app.window);
    if (!app.glContext) return Fail("cannot create an OpenGL context for the show window");
    RunShow(startup, frame, loader);
}
