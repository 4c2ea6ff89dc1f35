// The two TrueType fonts, linked in by interlude_embed_asset (src/assets/CMakeLists.txt).
// Regenerate them with tools/fonts/make_fonts.py.
#include "assets/embedded_assets.h"

extern "C" const uint8_t interlude_font_arcade_data[];
extern "C" const int32_t interlude_font_arcade_size;
extern "C" const uint8_t interlude_font_hero_of_fools_data[];
extern "C" const int32_t interlude_font_hero_of_fools_size;

EmbeddedAsset EmbeddedFontA() {
    return {interlude_font_arcade_data, interlude_font_arcade_size};
}

EmbeddedAsset EmbeddedFontB() {
    return {interlude_font_hero_of_fools_data, interlude_font_hero_of_fools_size};
}
