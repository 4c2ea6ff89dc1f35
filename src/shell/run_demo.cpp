#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/app_context.h"
#include "render/gl_state.h"
#include "shell/extensions.h"
#include "shell/window_proc.h"

namespace {

int Fail(const std::string& reason) {
    std::fprintf(stderr, "interlude: %s\n", reason.c_str());
    return 1;
}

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

}  // namespace

int AppContext::RunDemo(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    std::string error;
    if (!OpenDisplay(windowRequest.display, &displayMode, &error)) return Fail(error);
    generateMipmap = nullptr;

    // A hidden probe with a plain context asks the window system whether it
    // has multisampled formats at all.
    window =
        platform::CreateGlWindow(platform::SurfaceFormat::Probe, platform::Placement::Probe, 1, 1);
    deviceContext = window;
    glContext = window ? platform::CreateGlContext(window) : nullptr;
    const char* extensions = glContext ? platform::WindowSystemExtensions(window) : nullptr;
    // A window system without an extension list gets the multisample attempt.
    bool listed = !extensions || HasExtension(extensions, platform::kMultisampleExtension);
    platform::DeleteGlContext(glContext);
    platform::DestroyWindow(window);
    glContext = nullptr;
    window = deviceContext = nullptr;
    if (!listed) return RunDemoBasic(startup, frame, loader);

    window = platform::CreateGlWindow(platform::SurfaceFormat::Multisample8,
                                      ShowPlacement(windowRequest), ShowWidth(), ShowHeight(),
                                      windowRequest.display);
    deviceContext = window;
    glContext = window ? platform::CreateGlContext(window) : nullptr;
    if (!glContext || !platform::MultisamplingActive()) {
        // No 8-sample format here: the plain path is the one made for that.
        platform::DeleteGlContext(glContext);
        platform::DestroyWindow(window);
        glContext = nullptr;
        window = deviceContext = nullptr;
        return RunDemoBasic(startup, frame, loader);
    }
    platform::RaiseWindow(window);
    RunShow(startup, frame, loader);
}

int AppContext::RunDemoBasic(StartupRoutine startup, FrameRoutine frame,
                             LoaderThreadRoutine loader) {
    std::string error;
    if (!OpenDisplay(windowRequest.display, &displayMode, &error)) return Fail(error);
    window = platform::CreateGlWindow(platform::SurfaceFormat::Basic, ShowPlacement(windowRequest),
                                      ShowWidth(), ShowHeight(), windowRequest.display);
    deviceContext = window;
    if (!window) return Fail("no OpenGL pixel format available for the show window");
    platform::HideCursor();
    glContext = platform::CreateGlContext(window);
    if (!glContext) return Fail("cannot create an OpenGL context for the show window");
    RunShow(startup, frame, loader);
}

int32_t AppContext::ShowWidth() const {
    return windowRequest.width > 0 ? windowRequest.width : displayMode.width;
}

int32_t AppContext::ShowHeight() const {
    return windowRequest.width > 0 ? windowRequest.height : displayMode.height;
}

void AppContext::RunShow(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    if (windowRequest.width > 0) platform::SetWindowTitle(window, "interlude");
    platform::StartSecondTimer();
    // The show's own window takes the desktop's size; a normal window its own.
    SetupViewport(windowRequest.width, windowRequest.height);
    SetDepthState();
    platform::HideCursor();
    generateMipmap = reinterpret_cast<GenerateMipmapFn>(
        platform::GlFunctionIfSupported("glGenerateMipmap", 3, "GL_ARB_framebuffer_object"));

    if (loader) {
        platform::GlContextHandle loaderContext =
            platform::CreateSharedGlContext(deviceContext, glContext);
        std::thread(loader, loaderContext).detach();
    }
    if (startup) startup();

    platform::WindowEvent event;
    do {
        if (platform::PollEvent(&event)) {
            (handleEvent ? handleEvent : WindowProc)(event);
        } else if (frame) {
            frame();
        }
    } while (event.kind != platform::EventKind::Quit);

    // Nothing is released: the process takes the window, contexts and threads with it.
    std::_Exit(0);
}
