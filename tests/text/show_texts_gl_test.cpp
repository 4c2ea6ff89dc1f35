// The crew's words read from a folder as the show reads res/: what is used,
// what the start-up report says, with the fonts built on a real context.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "render/outline_text.h"
#include "render/overlays.h"
#include "render/show_texts.h"
#include "support/temporary_folder.h"
#include "text_gl_support.h"
#include "timeline/show_tracks.h"

namespace {

namespace fs = std::filesystem;

class ShowTextsTest : public ShowTextTest {
protected:
    // Fixture for tests that write the crew's files into a fresh temporary folder and load them
    // with LoadShowTexts. It also saves the kFishZ track at construction, so a test may point
    // showTracks[kFishZ] at a local track.
    void TearDown() override {
        // The next test finds the built-in words, as a show without the files.
        showTracks[kFishZ] = savedFishZ_;
        TellBreakInShowTexts(std::nullopt);
        LoadShowTexts((folder_ + "/none").c_str());
    }
    // Binary mode keeps "\r\n" and stray bytes exactly as given. The temporary stream closes at
    // the end of the statement, so the file is complete before the next LoadShowTexts. An existing
    // file is overwritten.
    void Write(const char* name, const std::string& bytes) {
        std::ofstream(fs::path(folder_) / name, std::ios::binary) << bytes;
    }
    std::vector<uint16_t> GlyphsOfFontB(std::u32string_view text) {
        std::vector<uint16_t> glyphs;
        for (char32_t c : text) glyphs.push_back(GlyphOf(outlineFontB, c));
        return glyphs;
    }
    // Declared before folder_ so the folder exists when folder_ copies its path; members are built
    // in declaration order.
    TemporaryFolder temporary_{"show-texts"};
    std::string folder_ = temporary_.path();
    KeyTrack* savedFishZ_ = showTracks[kFishZ];
};

// For ASCII each character's list index is its own code ('A' gives list 'A'), so widening the
// bytes gives the expected glyphs.
std::vector<uint16_t> CodesOf(const char* ascii) {
    return {ascii, ascii + std::strlen(ascii)};
}

TEST_F(ShowTextsTest, WithoutTheFilesTheBuiltInWordsAreUsedAndNothingIsSaid) {
    // The folder is empty at this point: a missing file is no problem and leaves the built-in
    // word.
    LoadShowTexts(folder_.c_str());
    EXPECT_TRUE(ShowTextProblems().empty());
    EXPECT_EQ(ScrollMessageLayout().glyphs, CodesOf(kScrollMessage));
    const auto announcement = AnnouncementGlyphs();
    EXPECT_EQ(std::vector<uint16_t>(announcement.begin(), announcement.end()),
              CodesOf(ANNOUNCEMENT_TEXT));
}

TEST_F(ShowTextsTest, TheShippedFilesHoldTheBuiltInWords) {
    // The shipped res folder must decode to exactly the built-in glyphs, so editing one without
    // the other fails here.
    LoadShowTexts((fs::path(INTERLUDE_SOURCE_DIR) / "res").string().c_str());
    EXPECT_TRUE(ShowTextProblems().empty());
    EXPECT_EQ(ScrollMessageLayout().glyphs, CodesOf(kScrollMessage));
    const auto announcement = AnnouncementGlyphs();
    EXPECT_EQ(std::vector<uint16_t>(announcement.begin(), announcement.end()),
              CodesOf(ANNOUNCEMENT_TEXT));
}

TEST_F(ShowTextsTest, AFileThatCannotBeUsedIsNamedAndTheBuiltInWordsStandIn) {
    const std::string scroller = folder_ + "/scroller.txt";
    const std::string announcement = folder_ + "/announcement.txt";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> problems;
    } cases[] = {
        {"ten megabytes",
         [&] { Write("scroller.txt", std::string(10'000'000, 'x')); },
         {scroller + ": more than 100000 bytes; the built-in message scrolls"}},
        {"a folder",
         [&] { fs::create_directory(scroller); },
         {scroller + ": a directory, not a file; the built-in message scrolls"}},
        {"Windows-1252",
         [&] {
             // The literal is split because a hex escape takes every hex digit that follows, so
             // "\xDFe" would be one escape. The report's column 3 counts G, r, then the byte 0xFC.
             Write("announcement.txt",
                   "Gr\xFC\xDF"
                   "e");
         },
         {announcement +
          ": not UTF-8 (byte 0xFC at line 1, column 3); the built-in line is shown"}},
        {"empty",
         [&] { Write("announcement.txt", "\n"); },
         {announcement + ": empty; the built-in line is shown"}},
        {"one byte over",
         [&] { Write("announcement.txt", std::string(501, 'x')); },
         {announcement + ": more than 500 bytes; the built-in line is shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the previous case made, including the directory of the "a
        // folder" case, so each case starts with neither file.
        fs::remove_all(scroller);
        fs::remove_all(announcement);
        c.make();
        LoadShowTexts(folder_.c_str());
        EXPECT_EQ(ShowTextProblems(), c.problems);
        EXPECT_EQ(ScrollMessageLayout().glyphs, CodesOf(kScrollMessage));
        // Only the count is checked here. The built-in line is used as written while no break has
        // been told.
        EXPECT_EQ(AnnouncementGlyphs().size(), std::strlen(ANNOUNCEMENT_TEXT));
    }
}

TEST_F(ShowTextsTest, ACharacterNoFontHasIsNamedWhereItStandsAndDrawnAsTheStandIn) {
    Write("scroller.txt", "Z\xC3\xBCrich\n\xD0\x96\xD0\x96 \xC5\x82\xC3\xB3\x64\xC5\xBA\n");
    // 17 characters plus 483 spaces is exactly 500 bytes, the announcement's limit; a 501-byte
    // file is refused above. The trailing spaces are kept, so 500 glyphs result.
    Write("announcement.txt", "500 bytes exactly" + std::string(483, ' '));
    LoadShowTexts(folder_.c_str());
    EXPECT_EQ(ShowTextProblems(),
              (std::vector<std::string>{folder_ + "/scroller.txt: line 2, column 1: U+0416 "
                                                  "'\xD0\x96' is in no font of the show; a "
                                                  "stand-in is drawn for it (2 times)"}));
    EXPECT_EQ(ScrollMessageLayout().glyphs,
              GlyphsOfFontB(U"Z\u00FCrich \u0416\u0416 \u0142\u00F3d\u017A"));
    EXPECT_EQ(ScrollMessageLayout().glyphs[7], GlyphOf(outlineFontB, platform::kStandInCharacter));
    EXPECT_EQ(AnnouncementGlyphs().size(), 500u);
}

TEST_F(ShowTextsTest, AMessageSetWhileTheShowRunsIsCheckedAsItsFileAndReplacesTheScroller) {
    LoadShowTexts(folder_.c_str());
    // "9 characters": Z, ü, r, i, c, h, the space from the line break, Ж, Ж.
    const LiveMessageAnswer set = SetScrollMessage("Z\xC3\xBCrich\n\xD0\x96\xD0\x96");
    EXPECT_TRUE(set.accepted);
    EXPECT_EQ(set.said,
              "the scroller says it now, 9 characters; the console's message: line 2, column 1: "
              "U+0416 '\xD0\x96' is in no font of the show; a stand-in is drawn for it (2 times)");
    const std::vector<uint16_t> glyphs = GlyphsOfFontB(U"Z\u00FCrich \u0416\u0416");
    // Only the first glyphs are compared, since a short message may be laid out in several copies
    // one after another.
    EXPECT_EQ(std::vector<uint16_t>(ScrollMessageLayout().glyphs.begin(),
                                    ScrollMessageLayout().glyphs.begin() + glyphs.size()),
              glyphs);
    // Refused, the message in use stays.
    for (const auto& [text, why] :
         {std::pair<std::string, std::string>{"bell\x07", "a control character (U+0007)"},
          {"caf\xC3", "not UTF-8 (byte 0xC3"},
          {"  ", "empty"},
          {std::string(kScrollerTextMaxBytes + 1, 'x'), "more than 100000 bytes"}}) {
        // A refusal has to leave the accepted message in the scroller: its first glyph stays Z.
        const LiveMessageAnswer refused = SetScrollMessage(text);
        EXPECT_FALSE(refused.accepted);
        EXPECT_NE(refused.said.find("the console's message: " + why), std::string::npos)
            << refused.said;
        EXPECT_EQ(ScrollMessageLayout().glyphs[0], glyphs[0]);
    }
    // The start-up report keeps what it said of the files.
    EXPECT_TRUE(ShowTextProblems().empty());
}

TEST_F(ShowTextsTest, AMessageLongerThanTheShowIsCutWhereItsTimeEndsAndSaysHowFar) {
    // A track that moves the message 30 em past the picture's left edge.
    Keyframe keys[] = {{0, 10, INTERP_LINEAR}, {100, -36, INTERP_HOLD}};
    // The track replaces kFishZ so that ScrollRoom, and with it the cut, follow these two keys.
    KeyTrack track{nullptr, keys, 2};
    showTracks[kFishZ] = &track;
    std::string words;
    // "word0 " to "word9 " are 6 bytes each and "word10 " to "word39 " are 7, so 270 characters in
    // all.
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    Write("scroller.txt", words);
    LoadShowTexts(folder_.c_str());
    const ScrollLayout& layout = ScrollMessageLayout();
    ASSERT_EQ(layout.glyphsGiven, static_cast<int32_t>(words.size()));
    ASSERT_LT(layout.glyphs.size(), words.size());
    ASSERT_GT(layout.glyphs.size(), 0u);
    EXPECT_LE(layout.length, ScrollRoom(&track));
    const std::string kept = words.substr(0, layout.glyphs.size());
    ASSERT_EQ(ShowTextProblems().size(), 1u);
    // The report names the kept count, the total, and the last 24 characters kept, prefixed with
    // "...".
    EXPECT_EQ(ShowTextProblems()[0],
              folder_ + "/scroller.txt: longer than the show has time for; it scrolls " +
                  std::to_string(kept.size()) + " of its " + std::to_string(words.size()) +
                  " characters, to \"..." + kept.substr(kept.size() - 24) + "\"");

    // A short one follows itself instead, and says nothing.
    Write("scroller.txt", "Hi!");
    LoadShowTexts(folder_.c_str());
    EXPECT_TRUE(ShowTextProblems().empty());
    // A message shorter than the room is repeated rather than cut, so it is laid out in more than
    // two copies.
    EXPECT_GT(ScrollMessageLayout().copies, 2);
}

// A show fitted to a break lays its message out for the longest break, and
// says at start-up how far the break it starts with takes a long one.
TEST_F(ShowTextsTest, AFittedShowLaysTheMessageOutForADayAndSaysHowFarItsBreakGoes) {
    Keyframe keys[] = {{0, 10, INTERP_LINEAR}, {100, -36, INTERP_HOLD}};  // 0.46 em a row
    KeyTrack track{nullptr, keys, 2};
    showTracks[kFishZ] = &track;
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    Write("scroller.txt", words);
    LoadShowTexts(folder_.c_str());
    const size_t plainKept = ScrollMessageLayout().glyphs.size();

    // 20 rows more: some 9 em more of it.
    TellBreakInShowTexts(BreakInTexts{600, 20.0});
    EXPECT_EQ(ScrollMessageLayout().glyphs.size(), words.size()) << "all of it, for a day";
    ASSERT_EQ(ShowTextProblems().size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ShowTextProblems()[0], m, std::regex("it scrolls ([0-9]+) of")))
        << ShowTextProblems()[0];
    EXPECT_GT(std::stoul(m[1]), plainKept + 5);
    // The report line and ScrollMessageCut carry the same text.
    EXPECT_EQ(ScrollMessageCut(), ShowTextProblems()[0]);
    // A break long enough for all of it says nothing.
    TellBreakInShowTexts(BreakInTexts{3600, 3600 * 20.0});
    EXPECT_TRUE(ShowTextProblems().empty());
}

// The announcement says the break's length where the crew wrote {break}, and
// where the built-in line says 07:00; without a break, 07:00. A literal
// time stays as written.
TEST_F(ShowTextsTest, TheAnnouncementTellsTheBreakWhereItsPlaceholderStands) {
    // Turns glyphs back into text: a glyph below 128 is its ASCII character, and any other shows
    // as '?'.
    auto announced = [] {
        std::string text;
        for (uint16_t glyph : AnnouncementGlyphs()) {
            text += glyph < 128 ? char(glyph) : '?';
        }
        return text;
    };
    const std::string shipped = (fs::path(INTERLUDE_SOURCE_DIR) / "res").string();
    std::string builtIn = ANNOUNCEMENT_TEXT;
    // The built-in line holds 07:00; the told break's length takes its place.
    const size_t time = builtIn.find("07:00");
    // The shipped files and a folder that does not exist must announce alike.
    for (const char* folder : {shipped.c_str(), "/nonexistent"}) {
        SCOPED_TRACE(folder);
        LoadShowTexts(folder);
        EXPECT_EQ(announced(), builtIn);
        TellBreakInShowTexts(BreakInTexts{757, std::nullopt});
        // 757 seconds is 12 minutes 37 seconds, shown as "12:37". 5400 seconds is an hour and a
        // half, shown with hours as "1:30:00".
        EXPECT_EQ(announced(), std::string(builtIn).replace(time, 5, "12:37"));
        TellBreakInShowTexts(BreakInTexts{5400, 0.0});
        EXPECT_EQ(announced(), std::string(builtIn).replace(time, 5, "1:30:00"));
        TellBreakInShowTexts(std::nullopt);
        EXPECT_EQ(announced(), builtIn);
    }
    // Both lower-case {break} markers are replaced. The literal 07:00 and the upper-case {BREAK}
    // stay as written.
    Write("announcement.txt", "{break} left, not 07:00; {break}! {BREAK}");
    LoadShowTexts(folder_.c_str());
    TellBreakInShowTexts(BreakInTexts{59.2, std::nullopt});
    // 59.2 seconds shows as "01:00", not "00:59", so a fraction of a second rounds up. Minutes are
    // zero-padded below an hour.
    EXPECT_EQ(announced(), "01:00 left, not 07:00; 01:00! {BREAK}");
    EXPECT_TRUE(ShowTextProblems().empty());
}

}  // namespace
