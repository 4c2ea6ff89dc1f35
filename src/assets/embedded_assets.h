// The byte assets linked into the executable: never read from disk, never
// written, never freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct EmbeddedAsset {
    const uint8_t* data;
    int32_t size;

    std::span<const uint8_t> Bytes() const {
        return {data, data && size > 0 ? static_cast<size_t>(size) : 0};
    }
};

// TrueType font, family "Arcade": the clock, the closing word, the announcement.
EmbeddedAsset EmbeddedFontA();
// TrueType font, family "Hero Of Fools": the scroller.
EmbeddedAsset EmbeddedFontB();
// PNG, 672 x 665 RGBA with a transparent surround: texture 121.
EmbeddedAsset EmbeddedPicture();
