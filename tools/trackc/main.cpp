// trackc: the show's timeline as text.
//   trackc compile SOURCE [--out DIR] [--known NAME,NAME...]
//   trackc dump BASE [--dir DIR] [--rows] [TRACK...]
//   trackc check SOURCE [--music FILE]
//   trackc plot SOURCE --out PNG [--music FILE] [--width PIXELS]
// compile writes DIR/<base>_<track>.track (DIR defaults to res) for every
// track of SOURCE, and from format version 2 on DIR/<base>.loop.track, or
// nothing at all when SOURCE has an error; dump prints the tracks and the
// loop section of BASE found in DIR as a source that compiles to the same bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "director/show_rules.h"
#include "file_set.h"
#include "platform/system/file_bytes.h"
#include "platform/system/process_start.h"
#include "plot.h"
#include "show_check.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"
#include "timeline/track_text.h"

namespace {

// Exit codes: 0 when the command did its work, 1 when a file, the source, the music or a check
// fails, and 2 when the command line itself is wrong. Every parser below returns 2 through Usage.
constexpr int kExitOk = 0;
constexpr int kExitInvalid = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: trackc compile SOURCE [--out DIR] [--known NAME,NAME...]\n"
    "       trackc dump BASE [--dir DIR] [--rows] [TRACK...]\n"
    "       trackc check SOURCE [--music FILE]\n"
    "       trackc plot SOURCE --out PNG [--music FILE] [--width PIXELS]\n";

// Prints the problem, then the whole usage text, both on stderr, and gives kExitUsage. Each
// argument parser can therefore stop with a plain `return Usage(...)`.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "trackc: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

// False with "<path>: <reason>" in *error when the file cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
    // The bytes go into the string unchanged, with no text conversion, so the parser sees exactly
    // what is in the file.
    std::vector<uint8_t> data;
    if (!platform::ReadFileBytes(path.c_str(), &data, error)) return false;
    bytes->assign(data.begin(), data.end());
    return true;
}

// Splits a --known value at commas and drops empty items. For example, "a,,b," gives {"a","b"},
// and an empty value gives no names at all, though Compile still counts --known as given.
std::vector<std::string> SplitCommas(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

std::string TrackFilePath(const std::string& dir, const std::string& base,
                          const std::string& track) {
    // For example, dir "res", base "show" and track "cam" give "res/show_cam.track".
    // FindTrackNames takes the track name back out of this pattern.
    return dir + "/" + base + "_" + track + ".track";
}

// The music's length, for a show: a file that claims more than a few hours
// is damaged, and would only make the check and the plot crawl.
bool MusicSeconds(const std::string& path, double* seconds, std::string* error) {
    // The limit is 14400 seconds. A length of exactly 14400 passes and 14400.5 fails. The message
    // shows the claimed length cut to whole seconds.
    constexpr double kLongestMusic = 4 * 3600.0;
    if (!trackc::SoundFileSeconds(path, seconds, error)) return false;
    if (*seconds > kLongestMusic) {
        *error = path + ": it claims to last " + std::to_string(static_cast<int64_t>(*seconds)) +
                 " s, more than the 4 hours a show may";
        return false;
    }
    return true;
}

// Reads and parses a source; on failure says why and gives the exit code.
// `outcome` ends the count of errors ("; nothing written").
std::optional<trackc::TrackSource> ReadSource(const std::string& path,
                                              const std::vector<std::string>* knownNames,
                                              const char* outcome) {
    // With knownNames null the parser gets no list of names; Compile passes one only when --known
    // was given. Each parse error is printed on its own line, then a count such as "trackc: 2
    // errors; nothing written". Check and Plot pass an empty outcome, so their count line ends
    // after the count.
    std::string text, error;
    if (!ReadWholeFile(path, &text, &error)) {
        std::fprintf(stderr, "trackc: cannot read %s\n", error.c_str());
        return std::nullopt;
    }
    trackc::TrackSource source;
    std::vector<std::string> errors;
    if (!trackc::ParseTrackSource(text, path, knownNames, &source, &errors)) {
        for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "trackc: %zu error%s%s\n", errors.size(),
                     errors.size() == 1 ? "" : "s", outcome);
        return std::nullopt;
    }
    return source;
}

int Compile(const std::vector<std::string>& args) {
    std::string sourcePath, outDir = "res";
    std::vector<std::string> knownNames;
    bool knownGiven = false;
    // Options may come in any order. The first argument not starting with "--" is the source, and
    // a second such argument is refused as unexpected. The value test comes before the branches so
    // that args[++i] never reads past the end.
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--out" || args[i] == "--known") && i + 1 >= args.size()) {
            return Usage(args[i] + " needs a value");
        }
        if (args[i] == "--out") {
            outDir = args[++i];
        } else if (args[i] == "--known") {
            knownNames = SplitCommas(args[++i]);
            knownGiven = true;
        } else if (sourcePath.empty() && args[i].rfind("--", 0) != 0) {
            sourcePath = args[i];
        } else {
            return Usage("unexpected argument '" + trackc::Excerpt(args[i]) + "'");
        }
    }
    if (sourcePath.empty()) return Usage("compile needs a source file");

    // Names are checked against a list only when --known was given. A --known with an empty value
    // still passes an empty list rather than none.
    std::optional<trackc::TrackSource> source =
        ReadSource(sourcePath, knownGiven ? &knownNames : nullptr, "; nothing written");
    if (!source) return kExitInvalid;

    // One file per track, in the source's order. All of them go to ReplaceFileSet together, so a
    // failed write leaves the old set of files as it was.
    std::vector<trackc::FileContent> files;
    for (const trackc::Track& track : source->tracks) {
        files.push_back(
            {TrackFilePath(outDir, source->base, track.name), trackc::EncodeTrackFile(track)});
    }
    // Counted before the loop file is added, so the summary counts track files only.
    const size_t trackFiles = files.size();
    // Written whether or not the source names a section, so that a section
    // taken out of the source does not stay behind.
    const bool writesLoop = source->version >= trackc::kLoopFormatVersion;
    if (writesLoop) {
        files.push_back(
            {trackc::LoopFilePath(outDir, source->base), trackc::EncodeLoopFile(source->loop)});
    }
    std::string error;
    // ReplaceFileSet replaces either every file or none, so "nothing written" holds on this path
    // too.
    if (!trackc::ReplaceFileSet(files, &error)) {
        std::fprintf(stderr, "trackc: %s; nothing written\n", error.c_str());
        return kExitInvalid;
    }
    // The loop note appears only when a loop file was written. Its times are rows divided by
    // ROWS_PER_SECOND, shown by FormatShowTime.
    std::string loop;
    if (writesLoop) {
        loop = source->loop
                   ? ", the loop section " + FormatShowTime(source->loop->inRow / ROWS_PER_SECOND) +
                         "-" + FormatShowTime(source->loop->outRow / ROWS_PER_SECOND)
                   : ", no loop section";
    }
    std::printf("trackc: wrote %zu track file%s to %s%s\n", trackFiles, trackFiles == 1 ? "" : "s",
                outDir.c_str(), loop.c_str());
    return kExitOk;
}

int Check(const std::vector<std::string>& args) {
    // The music defaults to the show's soundtrack under res. Its length is read before the source,
    // so a missing or damaged music file fails the check first, with a hint to give --music.
    std::string sourcePath, musicPath = "res/bandesonore.ogg";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--music") {
            if (i + 1 >= args.size()) return Usage("--music needs a value");
            musicPath = args[++i];
        } else if (sourcePath.empty() && args[i].rfind("--", 0) != 0) {
            sourcePath = args[i];
        } else {
            return Usage("unexpected argument '" + trackc::Excerpt(args[i]) + "'");
        }
    }
    if (sourcePath.empty()) return Usage("check needs a source file");

    double musicSeconds = 0;
    std::string error;
    if (!MusicSeconds(musicPath, &musicSeconds, &error)) {
        std::fprintf(stderr, "trackc: cannot tell the music's length: %s (give it with --music)\n",
                     error.c_str());
        return kExitInvalid;
    }
    std::optional<trackc::TrackSource> source = ReadSource(sourcePath, nullptr, "");
    if (!source) return kExitInvalid;
    // Check works only on the show's own set. A source of any other base is refused with exit 1,
    // and its base is shortened by Excerpt in the message.
    if (source->base != kShowTrackSetName) {
        std::fprintf(stderr, "trackc: %s: check reads the show's timeline, base '%s', not '%s'\n",
                     sourcePath.c_str(), kShowTrackSetName, trackc::Excerpt(source->base).c_str());
        return kExitInvalid;
    }
    // The timeline problems and the text problems are merged into one list, printed and counted.
    // The scrollCut note is printed as well, but on its own it does not fail the check.
    trackc::ShowCheck check = trackc::CheckShowTimeline(*source, sourcePath, musicSeconds,
                                                        trackc::ShowVoiceLineSeconds());
    // The crew's words, as the show would take them with this timeline.
    const trackc::TextCheck texts = trackc::CheckShowTexts(*source);
    check.problems.insert(check.problems.end(), texts.problems.begin(), texts.problems.end());
    for (const std::string& line : check.problems) std::fprintf(stderr, "%s\n", line.c_str());
    if (!texts.scrollCut.empty()) std::fprintf(stderr, "%s\n", texts.scrollCut.c_str());
    if (!check.problems.empty()) {
        std::fprintf(stderr, "trackc: %zu problem%s\n", check.problems.size(),
                     check.problems.size() == 1 ? "" : "s");
        return kExitInvalid;
    }
    std::string loop;
    // With a break timeline, the summary adds the loop section and the breaks it fits. The
    // shortest break is PlanBreak's figure for break 0, rounded up to a whole row; the longest is
    // kLongestBreakSeconds in whole hours.
    if (check.breakTimeline) {
        const BreakTimeline& timeline = *check.breakTimeline;
        loop = "; the loop section " + FormatShowTime(timeline.loopInRow / ROWS_PER_SECOND) + "-" +
               FormatShowTime(timeline.loopOutRow / ROWS_PER_SECOND) + " fits it to breaks from " +
               FormatShowTime(std::ceil(PlanBreak(timeline, 0).shortestSeconds * ROWS_PER_SECOND) /
                                  ROWS_PER_SECOND,
                              TimeForm::Hours) +
               " to " + std::to_string(static_cast<int>(kLongestBreakSeconds / 3600)) + " hours";
    }
    // The end row and the music length are both brought to a whole number of rows before being
    // shown as times, so both print on the same row grid.
    std::printf(
        "trackc: %s passes: the show ends at %s with event %d; the music lasts %s%s\n",
        sourcePath.c_str(),
        FormatShowTime(static_cast<int32_t>(check.endRow) / ROWS_PER_SECOND).c_str(),
        static_cast<int>(EventValueFor(EventAction::EndShow)),
        FormatShowTime(static_cast<int32_t>(musicSeconds * ROWS_PER_SECOND) / ROWS_PER_SECOND)
            .c_str(),
        loop.c_str());
    return kExitOk;
}

int Plot(const std::vector<std::string>& args) {
    std::string sourcePath, outPath, musicPath;
    trackc::PlotOptions options;
    // --out, --music and --width each need a value. The test before the branches keeps args[++i]
    // inside args.
    for (size_t i = 0; i < args.size(); ++i) {
        const bool valued = args[i] == "--out" || args[i] == "--music" || args[i] == "--width";
        if (valued && i + 1 >= args.size()) return Usage(args[i] + " needs a value");
        if (args[i] == "--out") {
            outPath = args[++i];
        } else if (args[i] == "--music") {
            musicPath = args[++i];
        } else if (args[i] == "--width") {
            const std::string& value = args[++i];
            // The whole value must parse, with nothing after the digits, and lie from 400 to
            // 16000. So "800px" and "300" are both refused with the usage text.
            auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), options.width);
            if (ec != std::errc() || end != value.data() + value.size() || options.width < 400 ||
                options.width > 16000) {
                return Usage("--width takes a number of pixels from 400 to 16000");
            }
        } else if (sourcePath.empty() && args[i].rfind("--", 0) != 0) {
            sourcePath = args[i];
        } else {
            return Usage("unexpected argument '" + trackc::Excerpt(args[i]) + "'");
        }
    }
    if (sourcePath.empty()) return Usage("plot needs a source file");
    if (outPath.empty()) return Usage("plot needs --out PNG");

    std::string error;
    double musicSeconds = 0;
    // The show's music, where there is one, sets the span; music asked for
    // by name must be there.
    const bool musicAsked = !musicPath.empty();
    if (!musicAsked) musicPath = "res/bandesonore.ogg";
    if (MusicSeconds(musicPath, &musicSeconds, &error)) {
        // Seconds become rows. A 180 s file gives an endRow of 180 × ROWS_PER_SECOND.
        options.endRow = musicSeconds * ROWS_PER_SECOND;
    } else if (musicAsked) {
        std::fprintf(stderr, "trackc: cannot tell the music's length: %s\n", error.c_str());
        return kExitInvalid;
    }
    // The source is read after the music, so a bad --music is reported before any parse error.
    std::optional<trackc::TrackSource> source = ReadSource(sourcePath, nullptr, "");
    if (!source) return kExitInvalid;
    if (!trackc::PlotTracks(*source, sourcePath, options, outPath, &error)) {
        std::fprintf(stderr, "trackc: cannot plot: %s\n", error.c_str());
        return kExitInvalid;
    }
    std::printf("trackc: wrote %s\n", outPath.c_str());
    return kExitOk;
}

// The tracks of `base` in `dir`: the known names first, in their order, then
// any others by name.
std::vector<std::string> FindTrackNames(const std::string& dir, const std::string& base) {
    std::vector<std::string> found;
    std::string prefix = base + "_", suffix = ".track";
    // The error_code form of the iterator throws nothing. A missing or unreadable dir gives no
    // names, which Dump reports as no track files.
    std::error_code error;
    // Names are UTF-8 here; a path's narrow form is the ANSI code page on Windows.
    const std::filesystem::path folder(std::u8string(dir.begin(), dir.end()));
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::u8string name = entry.path().filename().u8string();
        std::string file(name.begin(), name.end());
        // A name must hold something between prefix and suffix, so "show_.track" is skipped. With
        // base "a", a file "a_b_c.track" is listed as track "b_c".
        if (file.size() > prefix.size() + suffix.size() && file.rfind(prefix, 0) == 0 &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(
                file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
        }
    }
    // rank is a name's index in the known list, or the list's size for any other name. Unknown
    // names therefore sort after all known ones, alphabetically among themselves. For example,
    // known {x,y} and found {z,a,y} give y, a, z. Known names with no file are not added.
    std::vector<std::string> known = trackc::DefaultKnownNames(base);
    auto rank = [&](const std::string& name) {
        return std::find(known.begin(), known.end(), name) - known.begin();
    };
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        return std::make_pair(rank(a), a) < std::make_pair(rank(b), b);
    });
    return found;
}

int Dump(const std::vector<std::string>& args) {
    std::string base, dir = "res";
    auto style = trackc::TimeStyle::Clock;
    std::vector<std::string> names;
    // Arguments starting with "--" other than --dir and --rows are refused. The first other
    // argument is the base, and every later one is a track name, kept in the order given.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dir") {
            if (i + 1 >= args.size()) return Usage("--dir needs a value");
            dir = args[++i];
        } else if (args[i] == "--rows") {
            style = trackc::TimeStyle::Rows;
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage("unexpected argument '" + trackc::Excerpt(args[i]) + "'");
        } else if (base.empty()) {
            base = args[i];
        } else {
            names.push_back(args[i]);
        }
    }
    if (base.empty()) return Usage("dump needs the base name of a track set");
    // With no names given, every track file of the base in dir is dumped.
    if (names.empty()) names = FindTrackNames(dir, base);
    if (names.empty()) {
        std::fprintf(stderr, "trackc: no %s/%s_*.track file\n", dir.c_str(), base.c_str());
        return kExitInvalid;
    }

    // The source starts at its default version. Only a loop file on disk raises it to
    // kLoopFormatVersion, so that the printed source compiles back to a loop file.
    trackc::TrackSource source{base, {}};
    // A set compiled from a source of version 2 or later has its loop file.
    const std::string loopPath = trackc::LoopFilePath(dir, base);
    std::error_code noLoop;
    // An error while looking for the loop file counts as there being none, rather than failing the
    // dump.
    if (std::filesystem::exists(loopPath, noLoop)) {
        std::string bytes, note, error;
        if (!ReadWholeFile(loopPath, &bytes, &error)) {
            std::fprintf(stderr, "trackc: cannot read %s\n", error.c_str());
            return kExitInvalid;
        }
        source.version = trackc::kLoopFormatVersion;
        // A decoding note is only a warning: it goes to stderr and the dump goes on to exit 0.
        source.loop = trackc::DecodeLoopFile(bytes, &note);
        if (!note.empty()) std::fprintf(stderr, "trackc: %s: %s\n", loopPath.c_str(), note.c_str());
    }
    for (const std::string& name : names) {
        std::string path = TrackFilePath(dir, base, name), bytes, note, error;
        if (!ReadWholeFile(path, &bytes, &error)) {
            std::fprintf(stderr, "trackc: cannot read %s\n", error.c_str());
            return kExitInvalid;
        }
        // Tracks are read in the order of names. Any unreadable file stops the dump before
        // anything is printed to stdout.
        source.tracks.push_back(trackc::DecodeTrackFile(name, bytes, &note));
        if (!note.empty()) std::fprintf(stderr, "trackc: %s: %s\n", path.c_str(), note.c_str());
    }
    std::string text = trackc::FormatTrackSource(source, style);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The flush result is the only write error looked at here. A failed flush gives exit 1.
    return std::fflush(stdout) == 0 ? kExitOk : kExitInvalid;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name is dropped first, then the command. For example, "trackc dump show
    // --rows" calls Dump({"show","--rows"}). Help is recognised only in the command's place.
    std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    args.erase(args.begin());
    if (args.empty()) return Usage("no command");
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "compile") return Compile(args);
    if (command == "dump") return Dump(args);
    if (command == "check") return Check(args);
    if (command == "plot") return Plot(args);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    return Usage("unknown command '" + trackc::Excerpt(command) + "'");
}
