#include "render/text_decoding.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

// The letters of the show's fonts that a letter and a combining mark make
// together, as text written decomposed (macOS does) has them: each mark,
// the letters it sits on and what each makes.
struct Composition {
    char32_t mark;
    std::string_view letters;
    std::u32string_view composed;
};
constexpr Composition kCompositions[] = {
    {0x0300, "AEIOUaeiou", U"ÀÈÌÒÙàèìòù"},                              // grave
    {0x0301, "ACEILNORSUYZaceilnorsuyz", U"ÁĆÉÍĹŃÓŔŚÚÝŹáćéíĺńóŕśúýź"},  // acute
    {0x0302, "ACEGHIJOSUWYaceghijosuwy", U"ÂĈÊĜĤÎĴÔŜÛŴŶâĉêĝĥîĵôŝûŵŷ"},  // circumflex
    {0x0303, "AINOUainou", U"ÃĨÑÕŨãĩñõũ"},                              // tilde
    {0x0304, "AEIOUaeiou", U"ĀĒĪŌŪāēīōū"},                              // macron
    {0x0306, "AEGIOUaegiou", U"ĂĔĞĬŎŬăĕğĭŏŭ"},                          // breve
    {0x0307, "CEGIZcegz", U"ĊĖĠİŻċėġż"},                                // dot above
    {0x0308, "AEIOUYaeiouy", U"ÄËÏÖÜŸäëïöüÿ"},                          // diaeresis
    {0x030A, "AUau", U"ÅŮåů"},                                          // ring above
    {0x030B, "OUou", U"ŐŰőű"},                                          // double acute
    {0x030C, "CDELNRSTZcdelnrstz", U"ČĎĚĽŇŘŠŤŽčďěľňřšťž"},              // caron
    {0x0326, "STst", U"ȘȚșț"},                                          // comma below
    {0x0327, "CGKLNRSTcgklnrst", U"ÇĢĶĻŅŖŞŢçģķļņŗşţ"},                  // cedilla
    {0x0328, "AEIUaeiu", U"ĄĘĮŲąęįų"},                                  // ogonek
};
static_assert([] {
    for (const Composition& c : kCompositions) {
        if (c.letters.size() != c.composed.size()) return false;
    }
    return true;
}());

// The one character `letter` and `mark` make, or 0.
char32_t Compose(char32_t letter, char32_t mark) {
    if (letter >= 0x80) return 0;
    for (const Composition& c : kCompositions) {
        if (c.mark != mark) continue;
        const size_t at = c.letters.find(static_cast<char>(letter));
        return at == std::string_view::npos ? 0 : c.composed[at];
    }
    return 0;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

std::string Hex(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

std::string At(int32_t line, int32_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void AppendUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character that starts at bytes[*at], moving *at past it; false for
// bytes that are no UTF-8: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate or a code point beyond U+10FFFF.
bool NextCharacter(std::span<const uint8_t> bytes, size_t* at, char32_t* out) {
    const uint8_t lead = bytes[*at];
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *out = lead;
        ++*at;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (bytes.size() - *at < static_cast<size_t>(length)) return false;
    for (int i = 1; i < length; ++i) {
        const uint8_t next = bytes[*at + i];
        if ((next & 0xC0) != 0x80) return false;
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *out = c;
    *at += length;
    return true;
}

}  // namespace

std::string EncodeUtf8(std::u32string_view characters) {
    std::string out;
    for (char32_t c : characters) AppendUtf8(c, &out);
    return out;
}

std::string NameCharacter(char32_t character) {
    std::string name = Hex(character);
    if (!IsControl(character)) {
        name += " '";
        AppendUtf8(character, &name);
        name += "'";
    }
    return name;
}

DecodedText DecodeTextFile(std::span<const uint8_t> bytes,
                           const std::function<bool(char32_t)>& drawable) {
    DecodedText text;
    auto refuse = [&](std::string why) {
        text.characters.clear();
        text.unknown.clear();
        text.refusal = std::move(why);
        return text;
    };
    // Notepad and its kin write UTF-16 with a byte order mark.
    if (bytes.size() >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        return refuse("UTF-16, not UTF-8");
    }
    for (uint8_t byte : bytes) {
        if (byte == 0) return refuse("a binary file, not text");
    }
    size_t at = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;

    std::unordered_map<char32_t, size_t> unknownAt;  // into text.unknown
    int32_t line = 1, column = 1;
    size_t pendingBreaks = 0;  // line breaks not yet known to be inside the text
    bool anythingButSpace = false;
    while (at < bytes.size()) {
        char32_t c = 0;
        if (!NextCharacter(bytes, &at, &c)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", bytes[at]);
            return refuse(std::string("not UTF-8 (byte ") + byte + " at " + At(line, column) + ")");
        }
        if (c == '\r' || c == '\n') {
            // CR LF is one break.
            if (c == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
            ++pendingBreaks;
            ++line;
            column = 1;
            continue;
        }
        if (IsControl(c) && c != '\t') {
            return refuse("a control character (" + Hex(c) + ") at " + At(line, column));
        }
        auto noteIfUnknown = [&](char32_t drawn, int32_t at) {
            if (drawable(drawn)) return;
            const auto [found, isNew] = unknownAt.try_emplace(drawn, text.unknown.size());
            if (isNew) {
                text.unknown.push_back({drawn, line, at, 1});
            } else {
                ++text.unknown[found->second].count;
            }
        };
        // A mark right after its letter makes one character with it, in the
        // letter's column.
        if (pendingBreaks == 0 && !text.characters.empty()) {
            if (const char32_t composed = Compose(text.characters.back(), c)) {
                text.characters.back() = composed;
                noteIfUnknown(composed, column - 1);
                continue;
            }
        }
        text.characters.append(pendingBreaks, U' ');
        pendingBreaks = 0;
        if (c == '\t') c = U' ';
        anythingButSpace |= c != U' ';
        noteIfUnknown(c, column);
        text.characters.push_back(c);
        ++column;
    }
    if (!anythingButSpace) return refuse("empty");
    return text;
}
