/*
 * Reads the command line through one table of options, whose rows give each option's name, its
 * value and how that value is read, the mode it selects, and the modes it goes with or is needed
 * by. Parsing first finds the mode asked for, so that a name two modes share resolves to the right
 * row. It then reads each option and its value in order, checks the rules between options and
 * fills in defaults last. The usage text is built from the same table, so a new row shows up both
 * when parsing and in --help.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shell/console/console_json.h"
#include "shell/console/control_server.h"
#include "shell/usage_text.h"
#include "timeline/break_plan.h"

namespace {

constexpr char kNotATime[] = "is not a time (h:mm:ss.hh, m:ss.hh or seconds, at most a day)";

bool ParseSize(const std::string& text, int* width, int* height) {
    // Only the first lowercase 'x' splits the text, so '1920x1080' gives 1920 by 1080, while
    // '1920X1080' or '1920' has no split and is refused; each side must be a whole number from 16
    // to 16384.
    const size_t x = text.find('x');
    return x != std::string::npos && ParseWholeNumber(text.substr(0, x), 16, 16384, width) &&
           ParseWholeNumber(text.substr(x + 1), 16, 16384, height);
}

}  // namespace

namespace {

// The modes as a set, for the table of options.
using ModeSet = unsigned;
// Each mode is the bit at its place in RunMode: Show is bit 0 and Still bit 3, so
// In(RunMode::Still) is 8 and kOnScreen (bits 0 and 5) is 33; RunMode must keep fewer members than
// unsigned has bits.
constexpr ModeSet In(RunMode mode) {
    return 1u << static_cast<unsigned>(mode);
}
constexpr ModeSet kOnScreen = In(RunMode::Show) | In(RunMode::Rehearse);
constexpr ModeSet kOffScreen = In(RunMode::Still) | In(RunMode::Capture);
// The modes a show can be fitted to a break in.
constexpr ModeSet kFitted = kOnScreen | kOffScreen | In(RunMode::Plan);
// The order in which the usage and the messages name the modes.
constexpr RunMode kModesInOrder[] = {RunMode::Show,    RunMode::Rehearse, RunMode::Still,
                                     RunMode::Capture, RunMode::Plan,     RunMode::Send,
                                     RunMode::Help,    RunMode::Version};

// Puts an option's value in its place in the options; false when the text
// is no such value.
using ValueReader = bool (*)(const std::string& text, ShowOptions* options);

// Each reader is instantiated with the field it writes, so one function per kind of value serves
// every row of that kind.
template <std::string ShowOptions::*field>
bool ReadText(const std::string& text, ShowOptions* options) {
    // Any text is taken, even an empty argument.
    options->*field = text;
    return true;
}

template <double ShowOptions::*field>
bool ReadTime(const std::string& text, ShowOptions* options) {
    return ParseShowTime(text, &(options->*field));
}

template <int ShowOptions::*field, int low, int high>
bool ReadWhole(const std::string& text, ShowOptions* options) {
    return ParseWholeNumber(text, low, high, &(options->*field));
}

template <int ShowOptions::*field>
bool ReadBreakLength(const std::string& text, ShowOptions* options) {
    // A break of no length would leave the clock at 00:00 all show.
    int seconds = 0;
    // Zero is refused here as well, so '0:00' gets this row's refusal even if ParseBreakLength
    // accepts it.
    if (!ParseBreakLength(text, &seconds) || seconds == 0) return false;
    options->*field = seconds;
    return true;
}

template <int ShowOptions::*field>
bool ReadTimeOfDay(const std::string& text, ShowOptions* options) {
    return ParseTimeOfDay(text, &(options->*field));
}

template <int ShowOptions::*width, int ShowOptions::*height>
bool ReadSize(const std::string& text, ShowOptions* options) {
    return ParseSize(text, &(options->*width), &(options->*height));
}

template <std::string ShowOptions::*field>
bool ReadConsoleAddress(const std::string& text, ShowOptions* options) {
    ConsoleAddress where;
    std::string why;
    // The text is stored as given and the parsed address is dropped: the value is only checked
    // here.
    options->*field = text;
    return ParseConsoleAddress(text, &where, &why);
}

bool ReadConsoleCommand(const std::string& text, ShowOptions* options) {
    std::string body;
    std::string why;
    options->send = text;
    // 'status' is taken as it stands; anything else must make a command body, such as 'add 5:00'
    // given as one argument.
    return text == "status" || CommandBodyOfText(text, &body, &why);
}

constexpr char kNotASize[] = "is not WxH, each 16 to 16384";
constexpr char kNotATimeOfDay[] = "is not a time of day (hh:mm or hh:mm:ss, 00:00 to 23:59:59)";

// One option of the command line. A new option is a row here (and its
// reader, when none of the above fits); rules between options go to
// CheckCombination.
struct OptionRow {
    const char* name;
    const char* alias = nullptr;
    // The value as the usage names it; null: the option takes none.
    const char* value = nullptr;
    // The value may be left out (what follows is then the next option, and
    // `fallback` is read instead).
    bool valueOptional = false;
    const char* fallback = "";
    ValueReader read = nullptr;
    // Why a value the reader refuses is no value, after "--name: 'text' ".
    const char* refusal = "";
    // The mode the option asks for, if it is a mode's own option.
    std::optional<RunMode> selects = std::nullopt;
    // The modes it goes with, and those that cannot go without it.
    ModeSet modes = 0;
    // Every row with a non-zero `neededBy` must have a `value`, since CheckCombination appends it
    // to the message that names what is missing.
    ModeSet neededBy = 0;
    // Answered alone: whatever follows is not read.
    bool answersAlone = false;
    // For the usage: what the mode does, or what the option sets.
    const char* help = "";
};

// The show itself takes no option of its own.
constexpr char kShowHelp[] =
    "the show, fullscreen until its end, Escape or a right click; in a normal window "
    "with --window, on another display with --display";

// The table's order is the order of the options in each synopsis and in the usage's option list.
// For the name two rows share (--to), the first row is what FindOption falls back to when neither
// goes with the mode asked for.
const OptionRow kOptions[] = {
    {.name = "--rehearse",
     .value = "TIMELINE",
     .valueOptional = true,
     .fallback = kDefaultTimeline,
     .read = ReadText<&ShowOptions::timeline>,
     .selects = RunMode::Rehearse,
     .modes = In(RunMode::Rehearse),
     .help = "the show in a window (1280x720 unless --window; fullscreen with --display "
             "alone) on the timeline source (show/sync.tracks), compiled again whenever it "
             "changes. Keys: Space pause, Left/Right 5 s, Page Up/Down a minute, Home the "
             "start, [ and ] loop in and out, F1 status line, Escape quit"},
    {.name = "--still",
     .value = "TIME",
     .read = ReadTime<&ShowOptions::at>,
     .refusal = kNotATime,
     .selects = RunMode::Still,
     .modes = In(RunMode::Still),
     .help = "the frame the hall sees at music time TIME (a fitted show's own time), as a "
             "PNG picture"},
    {.name = "--capture",
     .value = "FILE",
     .read = ReadText<&ShowOptions::out>,
     .selects = RunMode::Capture,
     .modes = In(RunMode::Capture),
     .help = "the show with its sound, as a video (ffmpeg)"},
    {.name = "--plan",
     .selects = RunMode::Plan,
     .modes = In(RunMode::Plan),
     .help = "prints how the show is fitted to the break of --for or --until, one line a "
             "stretch (show time, music time, what is cut), and opens no window"},
    {.name = "--send",
     .value = "COMMAND",
     .read = ReadConsoleCommand,
     .refusal = "is not status, add [-]M:SS, until HH:MM[:SS], for M:SS|H:MM:SS, hold, release "
                "or end",
     .selects = RunMode::Send,
     .modes = In(RunMode::Send),
     .help = "sends COMMAND (status, or one of the show's commands as one argument, e.g. "
             "\"add 5:00\") to the console of a running show and prints its status; a refusal "
             "exits with 1, as does no answer within 5 s"},
    {.name = "--help",
     .alias = "-h",
     .selects = RunMode::Help,
     .modes = In(RunMode::Help),
     .answersAlone = true,
     .help = "this text"},
    {.name = "--version",
     .selects = RunMode::Version,
     .modes = In(RunMode::Version),
     .answersAlone = true,
     .help = "the version"},
    {.name = "--window",
     .value = "WxH",
     .read = ReadSize<&ShowOptions::windowWidth, &ShowOptions::windowHeight>,
     .refusal = kNotASize,
     .modes = kOnScreen,
     .help = "a normal window of that size, the 16:9 picture letterboxed or cropped in it "
             "(none: fullscreen)"},
    {.name = "--display",
     .value = "N",
     .read = ReadWhole<&ShowOptions::display, 0, 63>,
     .refusal = "is not a display number from 0 to 63",
     .modes = kOnScreen,
     .help = "the display to fill, 0 being the primary one (0)"},
    {.name = "--out",
     .value = "FILE.png",
     .read = ReadText<&ShowOptions::out>,
     .modes = In(RunMode::Still),
     .neededBy = In(RunMode::Still),
     .help = "the file the still goes to"},
    {.name = "--size",
     .value = "WxH",
     .read = ReadSize<&ShowOptions::width, &ShowOptions::height>,
     .refusal = kNotASize,
     .modes = kOffScreen,
     .help = "the picture's size in pixels, each 16 to 16384 (1920x1080)"},
    {.name = "--fps",
     .value = "N",
     .read = ReadWhole<&ShowOptions::fps, 1, 240>,
     .refusal = "is not a whole number from 1 to 240",
     .modes = kOffScreen,
     .help = "frames a second of show, 1 to 240 (60)"},
    {.name = "--samples",
     .value = "N",
     .read = ReadWhole<&ShowOptions::samples, 0, 32>,
     .refusal = "is not a whole number from 0 to 32",
     .modes = kOffScreen,
     .help = "samples a pixel, 0 to 32 (8, or as many as the OpenGL has if fewer)"},
    {.name = "--from",
     .value = "TIME",
     .read = ReadTime<&ShowOptions::from>,
     .refusal = kNotATime,
     .modes = In(RunMode::Capture),
     .help = "the capture's first frame (0:00)"},
    {.name = "--to",
     .value = "TIME",
     .read = ReadTime<&ShowOptions::to>,
     .refusal = kNotATime,
     .modes = In(RunMode::Capture),
     .help = "the capture's end (the show's own end; a show that never ends, with neither "
             "music nor event 107, 20 minutes past the end it would have had: its plan's end, "
             "else its break's end, else 0:00)"},
    {.name = "--for",
     .value = "M:SS|H:MM:SS",
     .read = ReadBreakLength<&ShowOptions::breakFor>,
     .refusal = "is not a break of m:ss or h:mm:ss, from 0:01 to 24 hours",
     .modes = kFitted,
     .help = "fits the show to a break this long from its first frame: the clock shows the "
             "time left and reads 00:00 at its end, the music's loop section repeats or is "
             "shortened"},
    {.name = "--until",
     .value = "HH:MM[:SS]",
     .read = ReadTimeOfDay<&ShowOptions::breakUntil>,
     .refusal = kNotATimeOfDay,
     .modes = kFitted,
     .help = "the same for a break that ends at this local time, the next such moment (past "
             "midnight too)"},
    {.name = "--control-script",
     .value = "FILE",
     .read = ReadText<&ShowOptions::controlScript>,
     .modes = kFitted,
     .help = "the crew's commands at moments of show time, one a line: '<TIME> add [-]M:SS', "
             "'until HH:MM[:SS]', 'for M:SS|H:MM:SS', 'hold', 'release' or 'end'; with --plan, "
             "the plan after each"},
    {.name = "--to",
     .value = "ADDR:PORT",
     .read = ReadConsoleAddress<&ShowOptions::sendTo>,
     .refusal = "is not ADDR:PORT",
     .modes = In(RunMode::Send),
     .neededBy = In(RunMode::Send),
     .help = "the console --send goes to"},
    {.name = "--control",
     .value = "[ADDR:]PORT",
     .read = ReadConsoleAddress<&ShowOptions::control>,
     .refusal = "is not [ADDR:]PORT (an IPv4 address of this machine, a port from 1 to 65535)",
     .modes = In(RunMode::Show),
     .help = "the crew's console on this port (ADDR 127.0.0.1; 0.0.0.0 for every network): "
             "follow and steer the show from a browser; its address is printed"},
    {.name = "--control-token",
     .value = "FILE",
     .read = ReadText<&ShowOptions::controlToken>,
     .modes = In(RunMode::Show) | In(RunMode::Send),
     .neededBy = In(RunMode::Send),
     .help = "the crew's token (made there, readable by its owner only, when missing; without "
             "it, a new token for this run)"},
    {.name = "--start-at",
     .value = "HH:MM[:SS]",
     .read = ReadTimeOfDay<&ShowOptions::startAt>,
     .refusal = kNotATimeOfDay,
     .modes = kOffScreen | In(RunMode::Plan),
     .help = "the local time of the first frame for --until, on the still's or capture's own "
             "clock, so that they come out the same every time (00:00:00; a plan: now)"},
};

// Two modes may give one name to options of their own (--to): the row of
// `mode`, when it has one.
const OptionRow* FindOption(const std::string& arg, RunMode mode = RunMode::Show) {
    // With --send asked for, '--to' skips the capture's row and returns the console's. With the
    // show asked for, neither row goes with it, so the capture's row comes back and
    // CheckCombination refuses it as going with --capture.
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kOptions) {
        if (arg != row.name && !(row.alias && arg == row.alias)) continue;
        if (row.modes & In(mode)) return &row;
        if (!found) found = &row;
    }
    return found;
}

// The mode the command line asks for, before its options are read.
RunMode ModeAskedFor(const std::vector<std::string>& args) {
    // The first argument that names a mode option decides, even when it comes after the options it
    // affects; a second, different mode option is refused later by ParseShowOptions.
    for (const std::string& arg : args) {
        const OptionRow* row = FindOption(arg);
        if (row && row->selects) return *row->selects;
    }
    return RunMode::Show;
}

const OptionRow* ModeOption(RunMode mode) {
    for (const OptionRow& row : kOptions) {
        // `selects` is empty for the other rows and never equals a mode; the show has no row and
        // gets null.
        if (row.selects == mode) return &row;
    }
    return nullptr;
}

// "the show", "--still".
std::string ModeName(RunMode mode) {
    const OptionRow* row = ModeOption(mode);
    return row ? row->name : "the show";
}

// "--still or --capture", "the show, --rehearse or --still".
std::string ModeNames(ModeSet modes) {
    std::vector<std::string> names;
    for (RunMode mode : kModesInOrder) {
        if (modes & In(mode)) names.push_back(ModeName(mode));
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // A comma goes between names and ' or ' before the last, so two names read 'A or B', one
        // stands alone and an empty set gives an empty string.
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The options a command line gave, in its order.
class GivenOptions {
public:
    // An option given twice is added twice; its value is whatever its last reading wrote.
    void Add(const OptionRow* row) { rows_.push_back(row); }
    // Matching is by name only, so either --to row counts as '--to'.
    bool Has(const char* name) const {
        return std::any_of(rows_.begin(), rows_.end(),
                           [&](const OptionRow* row) { return std::string(row->name) == name; });
    }
    const std::vector<const OptionRow*>& rows() const { return rows_; }

private:
    std::vector<const OptionRow*> rows_;
};

// The rules between options, once every value is read: each option goes
// with the mode asked for, a mode has what it needs, and options that
// depend on each other agree.
bool CheckCombination(const GivenOptions& given, const ShowOptions& options, std::string* error) {
    // Every given option must go with the final mode: '--fps 30' with the show gives '--fps goes
    // with --still or --capture'.
    for (const OptionRow* row : given.rows()) {
        if (!(row->modes & In(options.mode))) {
            *error = std::string(row->name) + " goes with " + ModeNames(row->modes);
            return false;
        }
    }
    // '--still 1:00' alone gives '--still needs --out FILE.png'. --send needs both --to and
    // --control-token, and a missing --to is reported first, by table order.
    for (const OptionRow& row : kOptions) {
        if ((row.neededBy & In(options.mode)) && !given.Has(row.name)) {
            *error = ModeName(options.mode) + " needs " + row.name + " " + row.value;
            return false;
        }
    }
    // The remaining rules are checked in this order, and only the first broken one is reported.
    if (given.Has("--for") && given.Has("--until")) {
        *error = "--for and --until cannot go together";
        return false;
    }
    if (options.mode == RunMode::Plan && !given.Has("--for") && !given.Has("--until")) {
        *error = "--plan needs --for M:SS|H:MM:SS or --until HH:MM[:SS]";
        return false;
    }
    if (given.Has("--control-script") && !given.Has("--for") && !given.Has("--until")) {
        *error = "--control-script needs --for M:SS|H:MM:SS or --until HH:MM[:SS]";
        return false;
    }
    // In --send the token is already required above; in the show it is refused without --control.
    if (given.Has("--control-token") && options.mode == RunMode::Show && !given.Has("--control")) {
        *error = "--control-token goes with --control or --send";
        return false;
    }
    if (given.Has("--start-at") && !given.Has("--until") && !given.Has("--control-script")) {
        *error = "--start-at goes with --until or --control-script";
        return false;
    }
    // `to` is compared only when --to was given, as its default of -1 means the show's own end;
    // equal times are refused too, as in --from 1:00 --to 1:00.
    if (options.mode == RunMode::Capture && given.Has("--to") && options.to <= options.from) {
        *error = "--to must come after --from";
        return false;
    }
    return true;
}

// What follows from the options as a whole.
void SettleDefaults(const GivenOptions& given, ShowOptions* options) {
    // A rehearsal is windowed unless a display alone asks for fullscreen.
    if (options->mode == RunMode::Rehearse && !given.Has("--window") && !given.Has("--display")) {
        options->windowWidth = kRehearsalWindowWidth;
        options->windowHeight = kRehearsalWindowHeight;
    }
}

}  // namespace

bool ParseShowOptions(int argc, const char* const* argv, ShowOptions* options, std::string* error) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    GivenOptions given;
    const OptionRow* modeOption = nullptr;
    // The mode is settled before the loop so that a shared name such as --to resolves to that
    // mode's row, wherever the mode option stands.
    const RunMode asked = ModeAskedFor(args);
    for (size_t i = 0; i < args.size(); ++i) {
        const OptionRow* row = FindOption(args[i], asked);
        // Any argument that is no known option is refused, including a stray value, since values
        // are only taken right after their option.
        if (!row) {
            *error = "unknown option '" + args[i] + "'";
            return false;
        }
        // Help and version answer at once. Options before them have already been read one by one,
        // but nothing after them is looked at and no rule between options applies, so '--help
        // --bogus' prints the usage while '--bogus --help' is refused.
        if (row->answersAlone) {
            options->mode = *row->selects;
            return true;
        }
        std::string value;
        if (row->value) {
            const bool follows = i + 1 < args.size();
            if (row->valueOptional) {
                // An optional value is taken only when the next argument is non-empty and does not
                // start with '-': '--rehearse --window 800x600' leaves the timeline at
                // kDefaultTimeline, while '--rehearse my.tracks' names it.
                value = follows && !args[i + 1].empty() && args[i + 1][0] != '-' ? args[++i]
                                                                                 : row->fallback;
            } else if (!follows) {
                *error = std::string(row->name) + " needs a value";
                return false;
            } else if (FindOption(args[i + 1])) {
                // A value left out, rather than a file named like an option.
                *error = std::string(row->name) + " needs a value, not the option " + args[i + 1];
                return false;
            } else {
                // Any other text becomes the value, even text starting with '-' that names no
                // option.
                value = args[++i];
            }
        }
        // Rows without a reader, such as --plan, read nothing. A refused value is reported with
        // the row's refusal, as in "--fps: '0' is not a whole number from 1 to 240".
        if (row->read && !row->read(value, options)) {
            *error = std::string(row->name) + ": '" + value + "' " + row->refusal;
            return false;
        }
        if (row->selects) {
            // The same mode option twice is allowed, and its later value wins; two different ones
            // are refused.
            if (modeOption && modeOption != row) {
                *error =
                    std::string(modeOption->name) + " and " + row->name + " cannot go together";
                return false;
            }
            modeOption = row;
            options->mode = *row->selects;
        }
        given.Add(row);
    }
    if (!CheckCombination(given, *options, error)) return false;
    SettleDefaults(given, options);
    return true;
}

std::string ShowUsage() {
    // Mode descriptions are indented by 38 spaces, option help starts at column 22 or later, and
    // kSynopsisIndent goes to Wrap with each synopsis.
    constexpr size_t kHelpColumn = 38;
    constexpr size_t kSynopsisIndent = 17;
    constexpr size_t kOptionColumn = 22;
    std::string usage;
    // One synopsis a mode, with what it does below it.
    for (RunMode mode : kModesInOrder) {
        std::vector<std::string> synopsis = {"interlude"};
        const OptionRow* own = ModeOption(mode);
        if (own) {
            synopsis.push_back(own->name);
            if (own->value) {
                // A value that may be left out is shown in brackets: 'interlude --rehearse
                // [TIMELINE]'.
                synopsis.back() += own->valueOptional ? std::string(" [") + own->value + "]"
                                                      : std::string(" ") + own->value;
            }
        }
        for (const OptionRow& row : kOptions) {
            if (row.selects || !(row.modes & In(mode))) continue;
            const std::string option =
                std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
            // Options the mode needs appear bare and the rest in brackets: --still's synopsis has
            // '--out FILE.png' but '[--size WxH]'.
            synopsis.push_back((row.neededBy & In(mode)) ? option : "[" + option + "]");
        }
        // 'usage: ' is seven characters wide, the same as the padding of the later synopses, so
        // every synopsis starts in one column.
        usage += usage.empty() ? "usage: " : "       ";
        usage += Wrap(synopsis, 7, kSynopsisIndent) + "\n";
        // Help and version, answered alone, get no description line.
        if (own && own->answersAlone) continue;
        usage += std::string(kHelpColumn, ' ') +
                 Wrap(Words(own ? own->help : kShowHelp), kHelpColumn, kHelpColumn) + "\n";
    }
    usage += "Options, with their defaults:\n";
    for (const OptionRow& row : kOptions) {
        // Mode options are described under their synopses above, so they are left out here.
        if (row.selects) continue;
        std::string line =
            std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        // The name and value are padded to column 22, or followed by one space when longer: '
        // --control-token FILE' is 22 characters and becomes 23, so its help still has a space
        // before it.
        line.resize(std::max(line.size() + 1, kOptionColumn), ' ');
        usage += line + Wrap(Words(row.help), line.size(), kOptionColumn) + "\n";
    }
    usage +=
        "TIME is h:mm:ss.hh, m:ss.hh or seconds, at most a day. The defaults are as on\n"
        "the hall's screen. Run from the folder that holds res/. A break shorter than\n"
        "the opening, the announcement and the ending is refused with the shortest that\n"
        "works.\n"
        "With --for or --until, the show and a rehearsal take the crew's keys, each\n"
        "with Ctrl: Ctrl+Up or Ctrl++ a minute more, Ctrl+Down or Ctrl+- a minute less,\n"
        "Ctrl+H holds the clock and releases it, Ctrl+Shift+E twice within 3 s ends the\n"
        "break as soon as the music allows. Each change is said on standard error.\n";
    return usage;
}
