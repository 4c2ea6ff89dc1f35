// The byte assets linked into the executable: never read from disk, never
// written, never freed.
#pragma once

#include <cstdint>

struct EmbeddedAsset {
    const uint8_t* data;
    int32_t size;
};

// TrueType font, family "Arcade": the clock, the closing word, the announcement.
EmbeddedAsset EmbeddedFontA();
// TrueType font, family "Hero Of Fools": the scroller.
EmbeddedAsset EmbeddedFontB();
// PNG, 672 x 665 RGBA with a transparent surround: texture 121.
EmbeddedAsset EmbeddedPicture();
