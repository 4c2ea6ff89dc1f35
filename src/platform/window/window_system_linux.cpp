// The window system's own extension list: GLX on X11.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/window/window.h"

namespace platform {

// The extension name the GLX list uses to offer multisampled pixel formats.
const char kMultisampleExtension[] = "GLX_ARB_multisample";

const char* WindowSystemExtensions(WindowHandle window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Null when SDL cannot report the window's system info or the window is not on X11, since the
    // X display is needed below.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    using QueryExtensions = const char* (*)(Display*, int);
    auto query =
        reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!query) return nullptr;
    // The list is read for the X display's default screen.
    return query(info.info.x11.display, DefaultScreen(info.info.x11.display));
}

}  // namespace platform
