/*
 * Loads each texture file listed for the show, then the picture built into the program, into
 * theApp's texture numbers.
 */
#include "show_pictures.h"

#include "app/app_context.h"
#include "assets/embedded_assets.h"
#include "assets/texture_loader.h"

void LoadShowPictures() {
    for (const TextureFile& file : kTextureFiles) {
        LoadTextureFile(&theApp, file.number, file.path, file.flip);
    }
    const EmbeddedAsset picture = EmbeddedPicture();
    LoadTextureMemory(&theApp, kTextureEmbeddedPicture, picture.data, picture.size, false);
}
