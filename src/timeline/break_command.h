// The crew's commands for a running break, one vocabulary for every way in:
// the beam PC's keys, a command file on the show's own clock, and the
// network. Pure logic: text in, commands out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class BreakCommandKind {
    Add,      // the end that much later (seconds < 0: earlier)
    Until,    // a new end at a local time of day (seconds since midnight)
    For,      // a new end that long from now
    Hold,     // the clock stops where it stands; the loop section repeats
    Release,  // the clock goes on from where it stood
    End,      // the end as soon as the music allows
};

struct BreakCommand {
    BreakCommandKind kind = BreakCommandKind::End;
    int seconds = 0;
    bool operator==(const BreakCommand&) const = default;
};

// "add [-]M:SS" (or H:MM:SS), "until HH:MM[:SS]", "for M:SS|H:MM:SS",
// "hold", "release", "end"; words and times apart by spaces or tabs. False,
// with the reason in *reason, for anything else.
bool ParseBreakCommand(std::string_view text, BreakCommand* command, std::string* reason);

// The command as it is written: ParseBreakCommand reads it back.
std::string FormatBreakCommand(const BreakCommand& command);

// A command file: lines "<show time> <command>", applied at that moment of
// show time from the first frame; '#' starts a comment, blank lines are
// allowed, and the times may not go back.
struct ScriptLine {
    double showSeconds = 0.0;
    BreakCommand command;
    int line = 0;  // in its file, from 1
};

// The most a command file may hold: it is read whole before any window.
constexpr size_t kLongestControlScript = 1 << 20;

// False, with "NAME:LINE: reason" in *error, at the first line that is no
// such line.
bool ParseControlScript(std::string_view text, const std::string& name,
                        std::vector<ScriptLine>* lines, std::string* error);
