#include "support/show_gl.h"

#include <string>

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "assets/texture_loader.h"
#include "render/gl_state.h"
#include "render/outline_text.h"

ShowGlWindow::ShowGlWindow(int width, int height) : gl_(width, height) {
    if (!gl_.ok()) return;
    theApp.SetupViewport(width, height);
    SetDepthState();
    SetGlobalGlState();
    LoadOutlineFonts();
}

void LoadShowTextures() {
    theApp.generateMipmap = nullptr;
    for (const TextureFile& file : kTextureFiles) {
        const std::string path = std::string(INTERLUDE_SOURCE_DIR) + "/" + file.path;
        LoadTextureFile(&theApp, file.number, path.c_str(), file.flip);
    }
    const EmbeddedAsset picture = EmbeddedPicture();
    LoadTextureMemory(&theApp, kTextureEmbeddedPicture, picture.data, picture.size, false);
}
