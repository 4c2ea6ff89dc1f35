#include "render/show_texts.h"

#include <algorithm>

#include "platform/system/file_bytes.h"
#include "render/overlays.h"
#include "render/text_decoding.h"
#include "timeline/show_tracks.h"

namespace {

// A report names at most this many characters no font has, one line each.
constexpr size_t kUnknownCharactersNamed = 8;

struct ShowText {
    const char* name;
    int64_t maxBytes;
    const char* builtIn;  // ASCII
    const char* instead;  // what the hall sees when the file is refused
    OutlineFont* font;    // the font that draws it
    std::string path{};
    std::u32string characters{};
    bool fromFile = false;
};

ShowText scroller{kScrollerTextName, kScrollerTextMaxBytes, kScrollMessage,
                  "the built-in message scrolls", &outlineFontB};
ShowText announcement{kAnnouncementTextName, kAnnouncementTextMaxBytes, ANNOUNCEMENT_TEXT,
                      "the built-in line is shown", &outlineFontA};

ScrollLayout scrollLayout;
std::vector<uint16_t> announcementGlyphs;
std::vector<std::string> problems;

std::u32string BuiltIn(const ShowText& text) {
    std::u32string characters;
    for (const char* c = text.builtIn; *c; ++c) characters.push_back(static_cast<uint8_t>(*c));
    return characters;
}

std::vector<uint16_t> GlyphsOf(const ShowText& text) {
    const std::u32string characters = text.fromFile ? text.characters : BuiltIn(text);
    std::vector<uint16_t> glyphs;
    glyphs.reserve(characters.size());
    bool extra = false;
    for (char32_t c : characters) {
        glyphs.push_back(GlyphOf(*text.font, c));
        extra |= glyphs.back() >= platform::kCodePageGlyphCount;
    }
    if (extra) CompileExtraGlyphs(text.font);
    return glyphs;
}

void Read(const char* folder, ShowText* text) {
    text->path = std::string(folder) + "/" + text->name;
    text->characters.clear();
    text->fromFile = false;
    // A missing file is the plain show: the built-in words, nothing said.
    if (!platform::PathExists(text->path.c_str())) return;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(text->path.c_str(), &bytes, &error, text->maxBytes)) {
        // A file over the limit is refused before a byte of it is read.
        if (error.ends_with("file too large")) {
            error = text->path + ": more than " + std::to_string(text->maxBytes) + " bytes";
        }
        problems.push_back(error + "; " + text->instead);
        return;
    }
    const DecodedText decoded =
        DecodeTextFile(bytes, [&](char32_t c) { return FontHas(*text->font, c); });
    if (!decoded.refusal.empty()) {
        problems.push_back(text->path + ": " + decoded.refusal + "; " + text->instead);
        return;
    }
    for (size_t i = 0; i < decoded.unknown.size() && i < kUnknownCharactersNamed; ++i) {
        const DecodedText::Unknown& u = decoded.unknown[i];
        std::string line = text->path + ": line " + std::to_string(u.line) + ", column " +
                           std::to_string(u.column) + ": " + NameCharacter(u.character) +
                           " is in no font of the show; " + "a stand-in is drawn for it";
        if (u.count > 1) line += " (" + std::to_string(u.count) + " times)";
        problems.push_back(line);
    }
    if (decoded.unknown.size() > kUnknownCharactersNamed) {
        problems.push_back(text->path + ": and " +
                           std::to_string(decoded.unknown.size() - kUnknownCharactersNamed) +
                           " more characters in no font of the show, drawn as stand-ins");
    }
    text->characters = decoded.characters;
    text->fromFile = true;
}

}  // namespace

void LayOutShowTexts() {
    scrollLayout = LayOutScroll(GlyphsOf(scroller), ScrollRoom(showTracks[kFishZ]));
    announcementGlyphs = GlyphsOf(announcement);
}

void LoadShowTexts(const char* folder) {
    problems.clear();
    Read(folder, &scroller);
    Read(folder, &announcement);
    LayOutShowTexts();
    const auto kept = static_cast<int32_t>(scrollLayout.glyphs.size());
    if (kept < scrollLayout.glyphsGiven) {
        const std::u32string characters =
            scroller.fromFile ? scroller.characters : BuiltIn(scroller);
        const size_t from = static_cast<size_t>(std::max(0, kept - 24));
        problems.push_back(
            (scroller.fromFile ? scroller.path : std::string("the built-in scroll message")) +
            ": longer than the show has time for; it scrolls " + std::to_string(kept) + " of its " +
            std::to_string(scrollLayout.glyphsGiven) + " characters, to \"..." +
            EncodeUtf8(std::u32string_view(characters).substr(from, kept - from)) + "\"");
    }
}

const ScrollLayout& ScrollMessageLayout() {
    return scrollLayout;
}

std::span<const uint16_t> AnnouncementGlyphs() {
    return announcementGlyphs;
}

const std::vector<std::string>& ShowTextProblems() {
    return problems;
}
