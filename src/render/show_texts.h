// The words the show puts up: the scroll message and the announcement line.
// A crew gives its own in res/scroller.txt and res/announcement.txt (UTF-8);
// the built-in ones stand in for a file that is missing or refused. Both are
// turned into glyphs once, at start-up, never while drawing. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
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

const ScrollLayout& ScrollMessageLayout();
std::span<const uint16_t> AnnouncementGlyphs();

// One line each, without the program's name, for the start-up report:
// a file refused, characters no font has, a message longer than the show.
const std::vector<std::string>& ShowTextProblems();
