// The system's own outline fonts, for a face name that the given font bytes
// do not carry: fontconfig's ranking on Linux, the font GDI would put in its
// place on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct SubstituteFont {
    std::vector<uint8_t> bytes;  // the whole font file
    int faceIndex = 0;           // the face within a collection
};

// Hands `take` each outline font the system offers for `faceName`, best
// first, until `take` returns true or none is left.
void OfferSubstituteFonts(const char* faceName, const std::function<bool(SubstituteFont&)>& take);

}  // namespace platform
