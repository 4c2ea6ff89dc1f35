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

bool OpenDisplay(platform::DisplayMode* mode, std::string* error) {
    if (!platform::OpenWindowSystem(error)) return false;
    if (!platform::ReadDesktopMode(mode)) {
        *error = "cannot read the primary display's mode";
        return false;
    }
    return true;
}

}  // namespace

int AppContext::RunDemo(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    std::string error;
    if (!OpenDisplay(&displayMode, &error)) return Fail(error);
    generateMipmap = nullptr;

    // A hidden probe with a plain context asks the window system whether it
    // has multisampled formats at all.
    window = platform::CreateGlWindow(platform::SurfaceFormat::Probe, platform::Placement::Probe,
                                      1, 1);
    deviceContext = window;
    glContext = window ? platform::CreateGlContext(window) : nullptr;
    const char* extensions = glContext ? platform::WindowSystemExtensions(window) : nullptr;
    // A window system without an extension list gets the multisample attempt.
    bool listed = !extensions || HasExtension(extensions, "GLX_ARB_multisample");
    platform::DeleteGlContext(glContext);
    platform::DestroyWindow(window);
    glContext = nullptr;
    window = deviceContext = nullptr;
    if (!listed) return RunDemoBasic(startup, frame, loader);

    window = platform::CreateGlWindow(platform::SurfaceFormat::Multisample8,
                                      platform::Placement::Fullscreen, displayMode.width,
                                      displayMode.height);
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
    if (!OpenDisplay(&displayMode, &error)) return Fail(error);
    window = platform::CreateGlWindow(platform::SurfaceFormat::Basic,
                                      platform::Placement::Fullscreen, displayMode.width,
                                      displayMode.height);
    deviceContext = window;
    if (!window) return Fail("no OpenGL pixel format available for the show window");
    platform::HideCursor();
    glContext = platform::CreateGlContext(window);
    if (!glContext) return Fail("cannot create an OpenGL context for the show window");
    RunShow(startup, frame, loader);
}

void AppContext::RunShow(StartupRoutine startup, FrameRoutine frame, LoaderThreadRoutine loader) {
    platform::StartSecondTimer();
    SetupViewport(0, 0);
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
            WindowProc(event);
        } else if (frame) {
            frame();
        }
    } while (event.kind != platform::EventKind::Quit);

    // Nothing is released: the process takes the window, contexts and threads with it.
    std::_Exit(0);
}
