/*
 * Builds a GlTestWindow and, only when it has a context, readies that context as the show's
 * start-up would. LoadShowTextures loads from the source tree and puts the caller's directory back
 * afterwards.
 */
#include "support/show_gl.h"

#include <filesystem>

#include "app/app_context.h"
#include "assets/texture_loader.h"
#include "render/outline_text.h"
#include "shell/viewport.h"

ShowGlWindow::ShowGlWindow(int width, int height) : gl_(width, height) {
    if (!gl_.ok()) return;
    PrepareShowContext(width, height);
    LoadOutlineFonts();
}

void LoadShowTextures() {
    // The loader reads res/ relative to the current directory.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(INTERLUDE_SOURCE_DIR);
    theApp.generateMipmap = nullptr;
    LoadAllTextures(&theApp);
    std::filesystem::current_path(before);
}
