// The words the show puts up: the scroll message and the announcement line.
// A crew gives its own in res/scroller.txt and res/announcement.txt (UTF-8);
// the built-in ones stand in for a file that is missing or refused. Both are
// turned into glyphs once, at start-up, never while drawing. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/outline_text.h"

// The crew's words, in the folder of the show's data (res/).
inline constexpr char kScrollerTextName[] = "scroller.txt";
inline constexpr char kAnnouncementTextName[] = "announcement.txt";

// What a file may hold at most; a larger one is not read at all.
constexpr int64_t kScrollerTextMaxBytes = 100'000;
constexpr int64_t kAnnouncementTextMaxBytes = 500;

// Reads both files from `folder`, checks them against the fonts as built and
// lays them out (the scroller's room comes from its track, so the tracks are
// open first). What was wrong is kept for the start-up report.
void LoadShowTexts(const char* folder = "res");

// Lays the texts in use out again in the fonts as they are built now; the
// built-in texts until LoadShowTexts has read the crew's.
void LayOutShowTexts();

// The scroller's message set while the show runs, from the crew's console:
// UTF-8, checked as res/scroller.txt is (its size limit, control
// characters, the characters no font has), and laid out at once in place
// of the message in use, which keeps its place on the screen. The file is
// not written: the message lasts for this run, or until LoadShowTexts.
inline constexpr char kLiveMessageName[] = "the console's message";
struct LiveMessageAnswer {
    bool accepted = false;
    // Accepted: how long it is, the characters no font has, how much of a
    // long one the show has time for. Refused: the reason; nothing changed.
    std::string said;
};
LiveMessageAnswer SetScrollMessage(std::string_view text);
// Builds the scroller font's letters beyond the code page ahead, which a
// message that needs them would otherwise build in its frame (some 100 ms
// on a slow machine). A GL context is current.
void PrepareLiveScrollMessages();

const ScrollLayout& ScrollMessageLayout();
std::span<const uint16_t> AnnouncementGlyphs();

// Where the announcement says the break's length: "{break}" in the crew's
// text, and the "07:00" of the built-in line.
inline constexpr char kBreakPlaceholder[] = "{break}";

// What the texts tell of a break asked for, once its clock has started.
struct BreakInTexts {
    // The break's length as the clock starts it, in place of kBreakPlaceholder.
    double seconds = 0;
    // For a show fitted to it, where its plan puts the timeline's 00:00
    // from the written one, in rows: the scroller then runs on show time
    // (scroll_path.h), laid out for the longest break, and start-up says
    // how much of a long message the break has time for. None: the show
    // plays as written and its scroller on its track.
    std::optional<double> scrollShiftRows;
};
// Lays the texts out again for the break told, or without one (the plain
// show: "07:00", and the scroller's room from its track). Kept through
// later LoadShowTexts calls.
void TellBreakInShowTexts(const std::optional<BreakInTexts>& told);

// The break's length as the announcement writes it: m:ss with two-digit
// minutes below an hour ("07:00", "12:37"), h:mm:ss from an hour on
// ("1:30:00"); whole seconds rounded up, as the clock shows them.
std::string FormatBreakLength(double seconds);

// One line each, without the program's name, for the start-up report:
// a file refused, characters no font has, a message longer than the show.
std::vector<std::string> ShowTextProblems();
// The last of them alone: how much of a message longer than the show it
// scrolls; empty when it scrolls all of it.
const std::string& ScrollMessageCut();
