// The window system's own extension list: WGL's, asked of the driver through
// wglGetExtensionsStringARB on the current device context.
#include <windows.h>

#include <SDL.h>

#include "platform/window/window.h"

namespace platform {

const char kMultisampleExtension[] = "WGL_ARB_multisample";

const char* WindowSystemExtensions(WindowHandle) {
    using GetExtensionsString = const char*(WINAPI*)(HDC);
    auto get =
        reinterpret_cast<GetExtensionsString>(SDL_GL_GetProcAddress("wglGetExtensionsStringARB"));
    HDC dc = wglGetCurrentDC();
    return get && dc ? get(dc) : nullptr;
}

}  // namespace platform
