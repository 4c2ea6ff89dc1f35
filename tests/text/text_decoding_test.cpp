// A crew's text files as the show reads them: UTF-8 to one line of
// characters, or refused with the reason the start-up report gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font/font_outline.h"
#include "render/outline_text.h"
#include "render/text_decoding.h"

namespace {

// DecodeTextFile takes the file as a byte vector; this copies a literal, NULs included, into one.
std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A font that draws everything of the show's own list of characters.
bool InTheList(char32_t c) {
    // Passed to DecodeTextFile as its test of whether a character can be drawn: any character with
    // a list index of 0 or more counts.
    return platform::OutlineListOf(c) >= 0;
}

// An empty refusal means the text is accepted. A refused text must have empty characters. Columns
// count characters, not bytes: in "Z\xFCrich" the bad byte is at column 2.
TEST(DecodeTextFile, TurnsUtf8IntoOneLineOrRefusesIt) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string characters;
        std::string refusal;
    } cases[] = {
        {"ascii", "Hello hall", U"Hello hall", ""},
        {"two- and three-byte letters",
         "Z\xC3\xBCrich \xE2\x80\x94 \xE2\x82\xAC"
         "5",
         U"Z\u00FCrich \u2014 \u20AC5", ""},
        {"a byte order mark is dropped", "\xEF\xBB\xBFOK", U"OK", ""},
        {"line breaks of every system are spaces", "a\nb\r\nc\rd", U"a b c d", ""},
        {"a blank line is two spaces", "one\n\ntwo", U"one  two", ""},
        {"the breaks that end the file go", "end\r\n\n", U"end", ""},
        {"a tab is a space", "a\tb", U"a b", ""},
        {"spaces are kept as written", "  two  ", U"  two  ", ""},
        {"a letter and its combining mark, as macOS writes them",
         "Zu\xCC\x88rich cafe\xCC\x81 S\xCC\xA6 z\xCC\x8C", U"Z\u00FCrich caf\u00E9 \u0218 \u017E",
         ""},
        {"a mark no letter of the fonts makes with its letter stays", "x\xCC\x81", U"x\u0301", ""},
        {"a mark after a line break stays", "e\n\xCC\x81", U"e \u0301", ""},
        {"nothing", "", U"", "empty"},
        {"only breaks and spaces", " \n \t\r\n", U"", "empty"},
        {"only a byte order mark", "\xEF\xBB\xBF", U"", "empty"},
        {"a NUL", std::string("text\0more", 9), U"", "a binary file, not text"},
        {"UTF-16, little end first", "\xFF\xFEH\0i\0", U"", "UTF-16, not UTF-8"},
        {"UTF-16, big end first", "\xFE\xFF\0H\0i", U"", "UTF-16, not UTF-8"},
        {"Windows-1252's u-umlaut", "Z\xFCrich", U"", "not UTF-8 (byte 0xFC at line 1, column 2)"},
        {"a sequence cut short at the end", "ok\n\xC3", U"",
         "not UTF-8 (byte 0xC3 at line 2, column 1)"},
        {"a stray continuation byte", "a\x80", U"", "not UTF-8 (byte 0x80 at line 1, column 2)"},
        {"an overlong slash", "\xC0\xAF", U"", "not UTF-8 (byte 0xC0 at line 1, column 1)"},
        {"a surrogate", "\xED\xA0\x80", U"", "not UTF-8 (byte 0xED at line 1, column 1)"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"", "not UTF-8 (byte 0xF4 at line 1, column 1)"},
        {"an escape", "ab\n\x1B[31m", U"", "a control character (U+001B) at line 2, column 1"},
        {"a C1 control", "x\xC2\x85", U"", "a control character (U+0085) at line 1, column 2"},
        {"DEL", "\x7F", U"", "a control character (U+007F) at line 1, column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText text = DecodeTextFile(Bytes(c.bytes), InTheList);
        EXPECT_EQ(text.refusal, c.refusal);
        EXPECT_TRUE(text.characters == c.characters);
        // A refused file must report no unknown characters, only its refusal.
        if (!c.refusal.empty()) {
            EXPECT_TRUE(text.unknown.empty());
        }
    }
}

TEST(DecodeTextFile, NamesEachCharacterNoGlyphDrawsWhereItFirstStands) {
    // Cyrillic and a smiley are in none of the show's fonts; they stay in the
    // text, for the stand-in to be drawn in their place.
    const DecodedText text =
        DecodeTextFile(Bytes("Hi \xD0\x96\n\tx\xD0\x96 \xF0\x9F\x99\x82\r\n\xC3\xA9"), InTheList);
    EXPECT_EQ(text.refusal, "");
    EXPECT_TRUE(text.characters == U"Hi \u0416  x\u0416 \U0001F642 \u00E9");
    ASSERT_EQ(text.unknown.size(), 2u);
    EXPECT_EQ(text.unknown[0].character, U'\u0416');
    EXPECT_EQ(text.unknown[0].line, 1);
    EXPECT_EQ(text.unknown[0].column, 4);
    EXPECT_EQ(text.unknown[0].count, 2);
    EXPECT_EQ(text.unknown[1].character, U'\U0001F642');
    EXPECT_EQ(text.unknown[1].line, 2);
    EXPECT_EQ(text.unknown[1].column, 5) << "a tab is one column";
    EXPECT_EQ(text.unknown[1].count, 1);

    // A letter and its mark take one column.
    const DecodedText composed = DecodeTextFile(Bytes("Cafe\xCC\x81 \xD0\x96"), InTheList);
    ASSERT_EQ(composed.unknown.size(), 1u);
    EXPECT_EQ(composed.unknown[0].column, 6);

    // The code point in four hex digits followed by the character itself in UTF-8. A control
    // character gets the code alone.
    EXPECT_EQ(NameCharacter(U'\u0416'), "U+0416 '\xD0\x96'");
    EXPECT_EQ(NameCharacter(U'\x1B'), "U+001B");
}

TEST(OutlineLists, EveryCharacterOfTheListHasOneListAndBack) {
    // For the characters of the code page, the list index is the character's position in that
    // page, as the euro at 0x80 and Š at 0x8A show.
    EXPECT_EQ(platform::OutlineListOf(U'A'), 'A');
    EXPECT_EQ(platform::OutlineListOf(U'\u00E9'), 0xE9);
    EXPECT_EQ(platform::OutlineListOf(U'\u20AC'), 0x80) << "the euro sign keeps its code";
    EXPECT_EQ(platform::OutlineListOf(U'\u0160'), 0x8A) << "S with caron keeps its code";
    // Controls, DEL, the unassigned 0x81 and characters outside the list all map to -1.
    for (char32_t c : {U'\n', U'\x7F', U'\x81', U'\u0416', U'\U0001F642'}) {
        EXPECT_EQ(platform::OutlineListOf(c), -1) << static_cast<uint32_t>(c);
    }
    int beyond = 0;
    for (int list = 0; list < platform::kOutlineGlyphCount; ++list) {
        const char32_t c = platform::OutlineListCharacter(list);
        // Lists at control positions have no character that maps back to them, so only the others
        // must round-trip.
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        if (!control) {
            EXPECT_EQ(platform::OutlineListOf(c), list) << list;
        }
        // Lists at kCodePageGlyphCount and above hold the added characters; their count must match
        // kExtraGlyphCount.
        beyond += list >= platform::kCodePageGlyphCount;
    }
    // Latin Extended-A whole, S and T with a comma below, the stand-in.
    for (char32_t c = 0x100; c < 0x180; ++c) EXPECT_GE(platform::OutlineListOf(c), 0);
    for (char32_t c = 0x218; c < 0x21C; ++c) EXPECT_GE(platform::OutlineListOf(c), 0);
    EXPECT_EQ(platform::OutlineListCharacter(platform::kOutlineGlyphCount - 1),
              platform::kStandInCharacter);
    EXPECT_EQ(beyond, platform::kExtraGlyphCount);
}

}  // namespace
