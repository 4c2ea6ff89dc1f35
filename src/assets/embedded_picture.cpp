// The embedded picture (texture 121), linked in by interlude_embed_asset
// (src/assets/CMakeLists.txt). Repaint it with tools/painter.
#include "assets/embedded_assets.h"

extern "C" const uint8_t interlude_picture_data[];
extern "C" const int32_t interlude_picture_size;

EmbeddedAsset EmbeddedPicture() {
    return {interlude_picture_data, interlude_picture_size};
}
