/*
 * Turns the crew's typed text into BreakCommand values and back, and reads command files made of
 * timed lines. Parsing splits on spaces and tabs only, looks the first word up in kCommandWords,
 * and passes the one allowed argument to the show_time reader that the command's kind selects.
 * ParseControlScript sends each non-blank line, after its leading show time, through the same
 * ParseBreakCommand, so keys, files and the network share one grammar and one set of messages.
 * Every failure fills a reason string, and any input echoed in it goes through Quoted first.
 */
#include "timeline/break_command.h"

#include <cstdio>

#include "timeline/show_time.h"

namespace {

struct CommandWord {
    const char* word;
    BreakCommandKind kind;
    // ParseBreakCommand branches on this field: null means any second word is refused, and
    // otherwise exactly one more word is required.
    const char* value;  // what follows it, for messages; null: nothing
};

constexpr CommandWord kCommandWords[] = {
    {"add", BreakCommandKind::Add, "[-]M:SS or [-]H:MM:SS"},
    {"until", BreakCommandKind::Until, "HH:MM or HH:MM:SS"},
    {"for", BreakCommandKind::For, "M:SS or H:MM:SS"},
    {"hold", BreakCommandKind::Hold, nullptr},
    {"release", BreakCommandKind::Release, nullptr},
    {"end", BreakCommandKind::End, nullptr},
};

// Appended to the empty-line and unknown-word messages. Nothing ties it to kCommandWords, so a new
// entry there needs its word added here as well.
constexpr char kTheCommands[] = "the commands are add, until, for, hold, release and end";

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Splits on runs of spaces and tabs only, so "add  -1:00" gives two words and a blank line gives
// none. Any other byte, '\r' included, stays inside a word. The views point into `text`, which
// must outlive the vector.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at])) ++at;
        const size_t start = at;
        while (at < text.size() && !IsSpace(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

// At most 40 bytes of what was given, anything but printable ASCII as \xNN,
// so that no message carries a stranger's control characters.
std::string Quoted(std::string_view text) {
    constexpr size_t kLongest = 40;
    std::string quoted = "'";
    for (size_t i = 0; i < text.size() && i < kLongest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            quoted += static_cast<char>(c);
        } else {
            char escaped[8];
            // "\xNN" is four characters plus the terminator, so the 8-byte buffer always has room.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        }
    }
    // A longer input is marked as cut: a 50-byte word shows its first 40 bytes followed by "...'".
    return quoted + (text.size() > kLongest ? "...'" : "'");
}

// "3:00", "1:00:00": whole seconds as a break's length is written.
std::string Length(int seconds) {
    return FormatShowTime(seconds, TimeForm::WholeHours);
}

}  // namespace

bool ParseBreakCommand(std::string_view text, BreakCommand* command, std::string* reason) {
    const std::vector<std::string_view> words = Words(text);
    if (words.empty()) {
        *reason = std::string("no command: ") + kTheCommands;
        return false;
    }
    const CommandWord* found = nullptr;
    for (const CommandWord& word : kCommandWords) {
        // Exact, case-sensitive match, so "Add" is an unknown command.
        if (words[0] == word.word) found = &word;
    }
    if (!found) {
        *reason = "unknown command " + Quoted(words[0]) + ": " + kTheCommands;
        return false;
    }
    const std::string name = found->word;
    // "hold" alone succeeds with seconds 0, while "hold now" is refused and the message names the
    // extra word.
    if (!found->value) {
        if (words.size() > 1) {
            *reason = name + " takes nothing after it, not " + Quoted(words[1]);
            return false;
        }
        *command = {found->kind, 0};
        return true;
    }
    // A bare "add" and "add 1:00 please" both fail, and the message quotes the expected form.
    if (words.size() != 2) {
        *reason = name + " takes one time, " + found->value;
        return false;
    }
    std::string value(words[1]);
    int seconds = 0;
    bool read = false;
    switch (found->kind) {
        case BreakCommandKind::Add: {
            // value cannot be empty here because Words never yields an empty word. "add -2:30"
            // reads 2:30 as 150 seconds and stores -150, and a leading '+' is simply dropped.
            const bool earlier = value[0] == '-';
            if (earlier || value[0] == '+') value.erase(0, 1);
            read = ParseBreakLength(value, &seconds);
            if (earlier) seconds = -seconds;
            break;
        }
        case BreakCommandKind::Until:
            read = ParseTimeOfDay(value, &seconds);
            break;
        case BreakCommandKind::For:
            // A break of no length would leave the clock at 00:00.
            read = ParseBreakLength(value, &seconds) && seconds > 0;
            break;
        case BreakCommandKind::Hold:
        case BreakCommandKind::Release:
        case BreakCommandKind::End:
            break;
    }
    // The hint gives the range each reader accepts: a time of day for until, and a length for add
    // and for.
    if (!read) {
        *reason = name + ": " + Quoted(words[1]) + " is not " + found->value +
                  (found->kind == BreakCommandKind::Until ? " (00:00 to 23:59:59)"
                                                          : " (at most 24 hours)");
        // For also rejects zero in its parse, so its message says so.
        if (found->kind == BreakCommandKind::For) *reason += ", nor 0:00";
        return false;
    }
    *command = {found->kind, seconds};
    return true;
}

std::string FormatBreakCommand(const BreakCommand& command) {
    switch (command.kind) {
        case BreakCommandKind::Add:
            // Sign and magnitude are written separately, so -150 becomes "add -" followed by the
            // length of 150, which is the split that ParseBreakCommand undoes.
            return std::string("add ") + (command.seconds < 0 ? "-" : "") +
                   Length(command.seconds < 0 ? -command.seconds : command.seconds);
        case BreakCommandKind::Until: {
            char text[16];
            const int s = command.seconds;
            // Whole minutes print without seconds, so 77400 gives "21:30" and 77405 gives
            // "21:30:05". Both are forms that ParseTimeOfDay is offered in the messages.
            if (s % 60 == 0) {
                std::snprintf(text, sizeof text, "%02d:%02d", s / 3600, s / 60 % 60);
            } else {
                std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
            }
            return std::string("until ") + text;
        }
        case BreakCommandKind::For:
            return "for " + Length(command.seconds);
        case BreakCommandKind::Hold:
            return "hold";
        case BreakCommandKind::Release:
            return "release";
        case BreakCommandKind::End:
            return "end";
    }
    return "";
}

bool ParseControlScript(std::string_view text, const std::string& name,
                        std::vector<ScriptLine>* lines, std::string* error) {
    // Every physical line is counted from 1, blank and comment-only ones included, so error
    // numbers match what an editor shows. A final '\n' ends the loop without adding an empty line,
    // and empty text returns true with no lines.
    lines->clear();
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // The '\r' is removed before the comment cut, so "0:10 hold\r" parses.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        // Any failure clears the output, so the caller never receives part of a script.
        auto fail = [&](const std::string& why) {
            *error = name + ":" + std::to_string(number) + ": " + why;
            lines->clear();
            return false;
        };
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        ScriptLine read;
        read.line = number;
        if (!ParseShowTime(std::string(words[0]), &read.showSeconds)) {
            return fail(Quoted(words[0]) +
                        " is not a show time (h:mm:ss.hh, m:ss.hh or seconds, at most a day); a "
                        "line is '<show time> <command>'");
        }
        // This is the command word's offset in the line. With only one word it uses index 0 so the
        // index stays in range, and that case fails on the next lines before the offset is used.
        // The text from here on is split again inside ParseBreakCommand.
        const size_t commandAt =
            static_cast<size_t>(words[1 < words.size() ? 1 : 0].data() - line.data());
        std::string reason;
        if (words.size() < 2)
            return fail("a show time without a command; " + std::string(kTheCommands));
        if (!ParseBreakCommand(line.substr(commandAt), &read.command, &reason)) {
            return fail(reason);
        }
        // Equal show times are allowed and keep their file order. Only a step backwards fails, and
        // the message names the earlier line it comes before.
        if (!lines->empty() && read.showSeconds < lines->back().showSeconds) {
            return fail(FormatShowTime(read.showSeconds, TimeForm::Hours) + " comes before " +
                        FormatShowTime(lines->back().showSeconds, TimeForm::Hours) + " on line " +
                        std::to_string(lines->back().line) +
                        ": the lines go in the order of show time");
        }
        lines->push_back(read);
    }
    return true;
}
