/*
 * Ranks the system's outline fonts for a family through fontconfig and offers each to a callback.
 * A pattern for the family, with outline and scalable set, is completed by the configured and
 * default substitutions. FcFontSort then orders the installed fonts against it, and each entry's
 * file is read whole and handed over with its face index until the callback accepts one.
 */
#include "platform/font/font_substitute.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/system/file_bytes.h"

namespace platform {

namespace {

// Deleters that free the pattern and the sorted set on every return.
struct PatternCloser {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetCloser {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

}  // namespace

// The outline fonts fontconfig ranks for the face name: the font of that
// name where one is installed, its configured substitutes after it.
void OfferSubstituteFonts(const char* faceName, const std::function<bool(SubstituteFont&)>& take) {
    std::unique_ptr<FcPattern, PatternCloser> pattern(FcPatternCreate());
    if (!pattern) return;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result;
    std::unique_ptr<FcFontSet, FontSetCloser> fonts(
        FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!fonts) return;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        // Entries whose outline flag is missing or false, or that have no file path, are skipped.
        if (FcPatternGetBool(fonts->fonts[i], FC_OUTLINE, 0, &outline) != FcResultMatch ||
            !outline || FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        SubstituteFont font;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &font.faceIndex);
        // An unreadable file is passed over, and the next ranked font is tried.
        if (!ReadFileBytes(reinterpret_cast<const char*>(file), &font.bytes)) continue;
        if (take(font)) return;
    }
}

}  // namespace platform
