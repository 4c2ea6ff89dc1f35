// A crew's text file turned into the characters the show draws, or refused
// with the reason the start-up report gives. Pure logic: bytes in, characters
// and findings out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct DecodedText {
    // The text as one line: each line break (LF, CR LF or CR) and each tab is
    // a space; the line breaks that end the file, a UTF-8 byte order mark and
    // nothing else are dropped.
    std::u32string characters;
    // Why the file's text cannot be used, in words for the crew; empty when
    // it can.
    std::string refusal;
    // A character no glyph draws, where it first stands (lines and columns
    // from 1, columns in characters) and how often it comes.
    struct Unknown {
        char32_t character;
        int32_t line, column, count;
    };
    std::vector<Unknown> unknown;  // in the order they first come
};

// Decodes UTF-8 `bytes`. Refused: no characters but spaces and line breaks
// ("empty"), a NUL byte ("a binary file"), UTF-16 ("UTF-16, not UTF-8"),
// bytes that are no UTF-8, and control characters other than line breaks and
// tabs; `drawable` says which characters have a glyph. A letter followed by
// a combining mark (e and U+0301, as macOS writes é) is the one letter of
// the fonts they make, where the fonts have it.
DecodedText DecodeTextFile(std::span<const uint8_t> bytes,
                           const std::function<bool(char32_t)>& drawable);

// "U+00E9 'é'": a character as the start-up report names it.
std::string NameCharacter(char32_t character);

std::string EncodeUtf8(std::u32string_view characters);
