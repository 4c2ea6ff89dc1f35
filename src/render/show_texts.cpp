#include "render/show_texts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/countdown.h"
#include "platform/system/file_bytes.h"
#include "render/overlays.h"
#include "render/text_decoding.h"
#include "timeline/break_plan.h"
#include "timeline/show_tracks.h"

namespace {

// A report names at most this many characters no font has, one line each.
constexpr size_t kUnknownCharactersNamed = 8;

// The plain show's break, as the built-in line says it.
constexpr char kPlainBreak[] = "07:00";

struct ShowText {
    const char* name;
    int64_t maxBytes;
    const char* builtIn;   // ASCII
    const char* instead;   // what the hall sees when the file is refused
    OutlineFont* font;     // the font that draws it
    bool tellsBreak;       // says the break's length where kBreakPlaceholder stands
    std::string source{};  // where the crew's words came from: their file, or the console
    std::u32string characters{};
    bool fromCrew = false;
};

ShowText scroller{kScrollerTextName, kScrollerTextMaxBytes,
                  kScrollMessage,    "the built-in message scrolls",
                  &outlineFontB,     false};
ShowText announcement{kAnnouncementTextName, kAnnouncementTextMaxBytes,
                      ANNOUNCEMENT_TEXT,     "the built-in line is shown",
                      &outlineFontA,         true};

ScrollLayout scrollLayout;
std::vector<uint16_t> announcementGlyphs;
std::vector<std::string> problems;
// The line that says how much of a long message the show has time for.
std::string scrollCut;
std::optional<BreakInTexts> breakTold;

std::u32string Ascii(const char* text) {
    std::u32string characters;
    for (const char* c = text; *c; ++c) characters.push_back(static_cast<uint8_t>(*c));
    return characters;
}

void ReplaceAll(std::u32string* text, std::u32string_view what, std::u32string_view with) {
    for (size_t at = text->find(what); at != std::u32string::npos;
         at = text->find(what, at + with.size())) {
        text->replace(at, what.size(), with);
    }
}

// The text as the show draws it: the crew's or the built-in, with the
// break's length in its place.
std::u32string CharactersOf(const ShowText& text) {
    std::u32string characters = text.fromCrew ? text.characters : Ascii(text.builtIn);
    if (!text.tellsBreak) return characters;
    const std::u32string placeholder = Ascii(kBreakPlaceholder);
    if (!text.fromCrew) {
        // The built-in line's time is the placeholder's place.
        const size_t at = characters.find(Ascii(kPlainBreak));
        if (at != std::u32string::npos) characters.replace(at, 5, placeholder);
    }
    const std::string length = breakTold ? FormatBreakLength(breakTold->seconds) : kPlainBreak;
    ReplaceAll(&characters, placeholder, Ascii(length.c_str()));
    return characters;
}

std::vector<uint16_t> GlyphsOf(const ShowText& text) {
    const std::u32string characters = CharactersOf(text);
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

// The crew's bytes for `text`, named `source` in what is said, checked
// against its font: the characters, or the reason they cannot be used; and
// a line for each character the font lacks.
struct CheckedText {
    std::u32string characters;
    std::string refusal;  // "SOURCE: reason"; empty when usable
    std::vector<std::string> findings;
};

CheckedText Check(const ShowText& text, const std::string& source, std::span<const uint8_t> bytes) {
    CheckedText checked;
    const DecodedText decoded =
        DecodeTextFile(bytes, [&](char32_t c) { return FontHas(*text.font, c); });
    if (!decoded.refusal.empty()) {
        checked.refusal = source + ": " + decoded.refusal;
        return checked;
    }
    for (size_t i = 0; i < decoded.unknown.size() && i < kUnknownCharactersNamed; ++i) {
        const DecodedText::Unknown& u = decoded.unknown[i];
        std::string line = source + ": line " + std::to_string(u.line) + ", column " +
                           std::to_string(u.column) + ": " + NameCharacter(u.character) +
                           " is in no font of the show; " + "a stand-in is drawn for it";
        if (u.count > 1) line += " (" + std::to_string(u.count) + " times)";
        checked.findings.push_back(line);
    }
    if (decoded.unknown.size() > kUnknownCharactersNamed) {
        checked.findings.push_back(
            source + ": and " + std::to_string(decoded.unknown.size() - kUnknownCharactersNamed) +
            " more characters in no font of the show, drawn as stand-ins");
    }
    checked.characters = decoded.characters;
    return checked;
}

void Read(const char* folder, ShowText* text) {
    text->source = std::string(folder) + "/" + text->name;
    text->characters.clear();
    text->fromCrew = false;
    // A missing file is the plain show: the built-in words, nothing said.
    if (!platform::PathExists(text->source.c_str())) return;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(text->source.c_str(), &bytes, &error, text->maxBytes)) {
        // A file over the limit is refused before a byte of it is read.
        if (error.ends_with("file too large")) {
            error = text->source + ": more than " + std::to_string(text->maxBytes) + " bytes";
        }
        problems.push_back(error + "; " + text->instead);
        return;
    }
    CheckedText checked = Check(*text, text->source, bytes);
    if (!checked.refusal.empty()) {
        problems.push_back(checked.refusal + "; " + text->instead);
        return;
    }
    problems.insert(problems.end(), checked.findings.begin(), checked.findings.end());
    text->characters = std::move(checked.characters);
    text->fromCrew = true;
}

// The em of the scroller's message that pass the screen whole: from its
// track, or on show time for a break's plan shifted by `shiftRows`.
double ScrollRoomFor(std::optional<double> shiftRows) {
    if (!shiftRows) return ScrollRoom(showTracks[kFishZ]);
    return ScrollRoomOnShowTime(ScrollPathOf(showTracks[kFishZ]), *shiftRows);
}

// How much of the message the show has time for, when not all of it.
std::string SayWhereTheMessageIsCut() {
    const std::u32string characters = CharactersOf(scroller);
    const auto& edges = scrollLayout.rightEdges;
    auto kept = static_cast<int32_t>(edges.size());
    if (breakTold && breakTold->scrollShiftRows) {
        const double room = ScrollRoomFor(breakTold->scrollShiftRows);
        if (room > 0) {
            kept = static_cast<int32_t>(std::partition_point(edges.begin(), edges.end(),
                                                             [&](float e) { return e <= room; }) -
                                        edges.begin());
        }
    }
    if (kept >= scrollLayout.glyphsGiven) return {};
    const size_t from = static_cast<size_t>(std::max(0, kept - 24));
    return (scroller.fromCrew ? scroller.source : std::string("the built-in scroll message")) +
           ": longer than the show has time for; it scrolls " + std::to_string(kept) + " of its " +
           std::to_string(scrollLayout.glyphsGiven) + " characters, to \"..." +
           EncodeUtf8(std::u32string_view(characters).substr(from, kept - from)) + "\"";
}

}  // namespace

void LayOutShowTexts() {
    // A show fitted to a break may be given more time while it runs: its
    // message is laid out for the longest, and shown as far as its plan goes.
    const std::optional<double> longest =
        breakTold && breakTold->scrollShiftRows
            ? std::optional<double>(kLongestBreakSeconds * ROWS_PER_SECOND)
            : std::nullopt;
    scrollLayout = LayOutScroll(GlyphsOf(scroller), ScrollRoomFor(longest));
    announcementGlyphs = GlyphsOf(announcement);
    scrollCut = SayWhereTheMessageIsCut();
}

void LoadShowTexts(const char* folder) {
    problems.clear();
    Read(folder, &scroller);
    Read(folder, &announcement);
    LayOutShowTexts();
}

LiveMessageAnswer SetScrollMessage(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (static_cast<int64_t>(text.size()) > scroller.maxBytes) {
        return {false, std::string(kLiveMessageName) + ": more than " +
                           std::to_string(scroller.maxBytes) + " bytes"};
    }
    CheckedText checked = Check(scroller, kLiveMessageName, {bytes, text.size()});
    if (!checked.refusal.empty()) return {false, checked.refusal};
    scroller.source = kLiveMessageName;
    scroller.characters = std::move(checked.characters);
    scroller.fromCrew = true;
    // Laid out where the old one was: the scroller keeps its place.
    LayOutShowTexts();
    LiveMessageAnswer answer{true, "the scroller says it now, " +
                                       std::to_string(scroller.characters.size()) + " characters"};
    for (const std::string& line : checked.findings) answer.said += "; " + line;
    if (!scrollCut.empty()) answer.said += "; " + scrollCut;
    return answer;
}

void PrepareLiveScrollMessages() {
    CompileExtraGlyphs(scroller.font);
}

void TellBreakInShowTexts(const std::optional<BreakInTexts>& told) {
    breakTold = told;
    LayOutShowTexts();
}

std::string FormatBreakLength(double seconds) {
    const ClockFace face = FaceOfSecondsLeft(seconds);
    const int64_t left = int64_t{face.hours} * 3600 + int64_t{face.minutes} * 60 + face.seconds;
    char text[32];
    if (left < 3600) {
        std::snprintf(text, sizeof text, "%02d:%02d", int(left / 60), int(left % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", int(left / 3600), int(left / 60 % 60),
                      int(left % 60));
    }
    return text;
}

const ScrollLayout& ScrollMessageLayout() {
    return scrollLayout;
}

std::span<const uint16_t> AnnouncementGlyphs() {
    return announcementGlyphs;
}

std::vector<std::string> ShowTextProblems() {
    std::vector<std::string> lines = problems;
    if (!scrollCut.empty()) lines.push_back(scrollCut);
    return lines;
}

const std::string& ScrollMessageCut() {
    return scrollCut;
}
