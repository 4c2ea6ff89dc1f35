// Track text parsed and checked: its lines, words, times, values and interpolations.
#include "timeline/track_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "timeline/key_track.h"
#include "timeline/show_tracks.h"
#include "timeline/track_text_words.h"

namespace trackc {

// Copies at most 40 bytes. Each printable ASCII byte other than the backslash stays as it is, and
// every other byte becomes \x and two lowercase hex digits; escaping the backslash too keeps a
// literal "\x41" in the source apart from an escaped byte. A 50-byte text shows its first 40 bytes
// and then "... (50 bytes)", while a text of exactly 40 bytes gets no mark.
std::string Excerpt(std::string_view text) {
    constexpr size_t kMaxShown = 40;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            // Eight bytes hold the four characters of "\xNN" and the terminating zero.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    if (text.size() > kMaxShown) {
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return shown;
}

namespace {

// The quotes set the offending word apart from the message around it.
std::string Quoted(std::string_view text) {
    return "'" + Excerpt(text) + "'";
}

// The words of a line, up to a '#' comment.
std::vector<std::string_view> SplitWords(std::string_view line) {
    // The comment is cut off before splitting, so a '#' ends the line even in the middle of a
    // word. Space, tab and carriage return all separate words, so a line ending in CR LF splits
    // like one ending in LF. An empty or comment-only line gives no words.
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t\r", at);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// from_chars takes no leading '+', so one is dropped first. "+-5" keeps its '+' and fails, and a
// lone "+" is too short to be stripped and fails as well. The result is true only when the whole
// non-empty text was read; *error lets a caller tell a number too large apart from no number at
// all.
template <typename Number>
bool ParseWhole(std::string_view text, Number* number, std::errc* error = nullptr) {
    // One sign at most: a '+' before the '-' that from_chars reads is no number.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    // For a float this reads the general format, which also accepts "inf" and "nan"; ParseValue
    // turns those away.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *number);
    // Out of range only when the whole text is a number.
    if (ec == std::errc::result_out_of_range && end != text.data() + text.size()) {
        ec = std::errc::invalid_argument;
    }
    if (error) *error = ec;
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Signs, spaces and the empty text all fail, so each part of a clock time is plain digits.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A row, or minutes:seconds.hundredths rounded to the nearest row. Returns an
// error message, empty when *row was set.
std::string ParseTime(std::string_view text, int32_t* row) {
    // Without a colon the word is a plain row, which may be negative here; ReadLoop refuses a
    // negative loop in, and keys take any 32-bit row.
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        std::errc error;
        if (ParseWhole(text, row, &error)) return "";
        if (error == std::errc::result_out_of_range) {
            return "row " + Quoted(text) + " is outside the 32-bit range of rows";
        }
        return Quoted(text) + " is not a time: write a row (1307) or minutes:seconds.hundredths " +
               "(1:05.35)";
    }
    std::string_view minutes = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    // "1:05.35" splits into "1", "05" and "35". With no '.' the hundredths default to "00", so
    // "1:05" means 1:05.00, while "1:05." leaves them empty and fails the two-digit test.
    std::string_view seconds = rest.substr(0, rest.find('.'));
    std::string_view hundredths =
        seconds.size() < rest.size() ? rest.substr(seconds.size() + 1) : std::string_view("00");
    if (!AllDigits(minutes) || seconds.size() != 2 || !AllDigits(seconds) ||
        hundredths.size() != 2 || !AllDigits(hundredths)) {
        return Quoted(text) + " is not a time: write minutes:seconds.hundredths with two digits " +
               "of seconds and of hundredths (1:05.35)";
    }
    int64_t minuteCount = 0;
    // At most nine digits of minutes keep minuteCount * 6000 well inside int64; anything longer is
    // reported as beyond the last row.
    if (minutes.size() > 9 || !ParseWhole(minutes, &minuteCount)) {
        return "time " + Quoted(text) + " lies beyond the last row";
    }
    // AllDigits already checked both digits, so this is 0 to 99 before the limit of 60.
    int secondCount = (seconds[0] - '0') * 10 + (seconds[1] - '0');
    if (secondCount >= 60) return "seconds must be below 60 in " + Quoted(text);
    int64_t total =
        (minuteCount * 60 + secondCount) * 100 + (hundredths[0] - '0') * 10 + (hundredths[1] - '0');
    // Nearest row; a hundredth is a fifth of a row, so there are no ties.
    int64_t nearest = (total + kHundredthsPerRow / 2) / kHundredthsPerRow;
    // Only the upper bound needs a test, because minutes and seconds are never negative on this
    // path.
    if (nearest > std::numeric_limits<int32_t>::max()) {
        return "time " + Quoted(text) + " lies beyond the last row";
    }
    *row = static_cast<int32_t>(nearest);
    return "";
}

std::string ParseValue(std::string_view text, float* value) {
    // A "bits:" word takes exactly eight hex digits, which are copied unchanged into the float, so
    // no finiteness check applies to it.
    if (text.substr(0, kBitsPrefix.size()) == kBitsPrefix) {
        std::string_view hex = text.substr(kBitsPrefix.size());
        uint32_t bits = 0;
        // With base 16, from_chars takes no sign and no "0x" prefix, so those fail here, as does
        // any length other than eight.
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
        if (hex.size() != 8 || ec != std::errc() || end != hex.data() + hex.size()) {
            return "value " + Quoted(text) + " must be 'bits:' and eight hex digits";
        }
        std::memcpy(value, &bits, sizeof bits);
        return "";
    }
    std::errc error;
    if (ParseWhole(text, value, &error)) {
        // Decimal "inf" and "nan" are refused, so such values can only come in as bits.
        if (!std::isfinite(*value)) return "value " + Quoted(text) + " is not a finite number";
        return "";
    }
    if (error != std::errc::result_out_of_range)
        return "value " + Quoted(text) + " is not a number";
    // Too small for a float is stored as the nearest one: a denormal or a
    // zero of the value's sign. Too large is an error. The text is a
    // well-formed number here, which strtod reads alike and tells which.
    const double wide = std::strtod(std::string(text).c_str(), nullptr);
    // Below the smallest normal float the text underflowed, and the converted double is kept;
    // anything else out of range overflowed. For example, "1e-50" stores a zero and "1e39" is an
    // error.
    if (!(std::fabs(wide) < std::numeric_limits<float>::min())) {
        return "value " + Quoted(text) + " is beyond the range of a 32-bit float";
    }
    *value = static_cast<float>(wide);
    return "";
}

std::string ParseInterpolation(std::string_view text, int32_t* type) {
    // Named interpolations are matched first, so "raw:" only serves numbers that have no name.
    for (const InterpolationName& known : kInterpolationNames) {
        if (text == known.name) {
            *type = known.type;
            return "";
        }
    }
    if (text.substr(0, kRawTypePrefix.size()) == kRawTypePrefix) {
        std::string_view number = text.substr(kRawTypePrefix.size());
        // The range is that of a signed byte, the "type byte" that only a binary file holds.
        if (ParseWhole(number, type) && *type >= -128 && *type <= 127) return "";
        return "raw type " + Quoted(number) + " must be a whole number from -128 to 127";
    }
    return "unknown interpolation " + Quoted(text) + " (hold, linear, smooth or ease-in)";
}

// Names become parts of file names: keep them to a safe set of characters.
std::string NameProblem(std::string_view what, std::string_view name) {
    // Only ASCII letters, digits, '.', '_' and '-' pass, so a '/' or ':' in a name is refused.
    bool safe = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
    if (safe) return "";
    return std::string(what) + " name " + Quoted(name) +
           " may hold only letters, digits, '.', '_' and '-'";
}

// Reads one source line by line into *source and appends each problem to *errors. Between lines it
// keeps the state that the format's order rules need: whether the version line came, where base
// and loop were given, which track takes the keys, and the line of the previous kept key. Each
// text gets its own parser.
class SourceParser {
public:
    SourceParser(std::string_view fileName, const std::vector<std::string>* knownNames,
                 TrackSource* source, std::vector<std::string>* errors, size_t maxErrors)
        : fileName_(fileName),
          knownNames_(knownNames),
          source_(source),
          errors_(errors),
          errorsLeft_(maxErrors) {}

    // Lines are numbered from 1. A newline at the very end leaves an empty last line, which is
    // skipped, and a last line without a newline is still read because the loop also runs when at
    // equals the text's size. The first line with words must be the version line, but blank and
    // comment lines may come before it.
    void Parse(std::string_view text) {
        int lineNumber = 0;
        size_t at = 0;
        while (at <= text.size() && !stopped_) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            ++lineNumber;
            std::vector<std::string_view> words = SplitWords(text.substr(at, end - at));
            at = end + 1;
            if (words.empty()) continue;
            if (!sawVersion_) {
                // A refused version line ends the parse at once, without the end-of-text checks.
                if (!ReadVersion(lineNumber, words)) return;
            } else if (words[0] == "base") {
                ReadBase(lineNumber, words);
            } else if (words[0] == "track") {
                ReadTrack(lineNumber, words);
            } else if (words[0] == kLoopKeyword) {
                ReadLoop(lineNumber, words);
            } else {
                ReadKey(lineNumber, words);
            }
        }
        // After the stop entry nothing more is reported.
        if (stopped_) return;
        if (!sawVersion_) Error(1, VersionLineWanted());
        // A source with tracks but no base was already told so at its first track, so this message
        // only covers a source with neither.
        if (sawVersion_ && baseLine_ == 0 && source_->tracks.empty()) {
            Error(1, "no 'base <name>' line names the track set");
        }
    }

private:
    // errorsLeft_ counts the problems still reported in full. The first problem past the limit is
    // replaced by the stop entry and sets stopped_, which ends Parse's loop after the current
    // line. With maxErrors 2, the third problem gives only the stop entry; with 0, the first one
    // does, and ParseTrackSource still returns false.
    void Error(int line, const std::string& message) {
        if (stopped_) return;
        if (errorsLeft_ == 0) {
            // A file of nothing but errors would only make a flood of them.
            stopped_ = true;
            errors_->push_back(std::string(fileName_) + ":" + std::to_string(line) +
                               ": more errors follow; the compile stops here");
            return;
        }
        --errorsLeft_;
        errors_->push_back(std::string(fileName_) + ":" + std::to_string(line) + ": " + message);
    }

    static std::string VersionLineWanted() {
        // A file without one is best started as the newest version.
        return "the first line must be '" + std::string(kVersionKeyword) + " " +
               std::to_string(kFormatVersion) + "'";
    }

    // The rest of a file that does not start as a track source would only
    // make noise, so a wrong first line ends the parse.
    bool ReadVersion(int line, const std::vector<std::string_view>& words) {
        // A version outside 1 to kFormatVersion gets its own message, so a newer file is told
        // apart from a malformed first line.
        int version = 0;
        if (words.size() != 2 || words[0] != kVersionKeyword || !ParseWhole(words[1], &version)) {
            Error(line, VersionLineWanted());
            return false;
        }
        if (version < 1 || version > kFormatVersion) {
            Error(line, "format version " + Excerpt(words[1]) +
                            " is not known; this compiler reads versions 1 to " +
                            std::to_string(kFormatVersion));
            return false;
        }
        // The version is stored before any later line is read, and ReadLoop relies on it to refuse
        // a loop in a version-1 source.
        source_->version = version;
        sawVersion_ = true;
        return true;
    }

    void ReadLoop(int line, const std::vector<std::string_view>& words) {
        if (source_->version < kLoopFormatVersion) {
            return Error(line, "a loop section needs format version " +
                                   std::to_string(kLoopFormatVersion) + ": make the first line '" +
                                   std::string(kVersionKeyword) + " " +
                                   std::to_string(kLoopFormatVersion) + "'");
        }
        if (words.size() != 3) {
            return Error(line, "write the loop section as 'loop <in> <out>', two times");
        }
        // loopLine_ is set before the times are checked, so a second 'loop' line is refused as a
        // repeat even when the first one's times were bad.
        if (loopLine_ != 0) {
            return Error(
                line, "'loop' is given again; it was given on line " + std::to_string(loopLine_));
        }
        loopLine_ = line;
        LoopSection loop;
        loop.line = line;
        std::string inProblem = ParseTime(words[1], &loop.inRow);
        std::string outProblem = ParseTime(words[2], &loop.outRow);
        // Both time problems are reported before returning, so one line can show two messages.
        for (const std::string* problem : {&inProblem, &outProblem}) {
            if (!problem->empty()) Error(line, *problem);
        }
        if (!inProblem.empty() || !outProblem.empty()) return;
        // Only the loop in is tested for a negative row, because an out above an in of 0 or more
        // is never negative.
        if (loop.inRow < 0) {
            return Error(line, "the loop in, row " + std::to_string(loop.inRow) +
                                   ", lies before the music's start");
        }
        // "loop 1:00.00 1:00.00" is refused, since equal rows would leave the range [in, out)
        // empty. source_->loop is set only when every check has passed.
        if (loop.outRow <= loop.inRow) {
            return Error(line, "the loop out " + FormatTime(loop.outRow, TimeStyle::Clock) +
                                   " must come after the loop in " +
                                   FormatTime(loop.inRow, TimeStyle::Clock));
        }
        source_->loop = loop;
    }

    void ReadBase(int line, const std::vector<std::string_view>& words) {
        if (words.size() != 2) return Error(line, "write the track set's name as 'base <name>'");
        if (baseLine_ != 0) {
            return Error(
                line, "'base' is given again; it was given on line " + std::to_string(baseLine_));
        }
        if (!source_->tracks.empty()) {
            return Error(line, "'base <name>' must come before the first track");
        }
        // The base is stored even when its name fails NameProblem, so later tracks are checked
        // against it rather than reported as missing a base.
        baseLine_ = line;
        source_->baseLine = line;
        source_->base = words[1];
        // A caller's list takes precedence. Otherwise the defaults for this base are copied into
        // defaultNames_, which lives as long as the parser, and knownNames_ points at that copy.
        if (!knownNames_) {
            defaultNames_ = DefaultKnownNames(source_->base);
            knownNames_ = &defaultNames_;
        }
        std::string problem = NameProblem("base", words[1]);
        if (!problem.empty()) Error(line, problem);
    }

    void ReadTrack(int line, const std::vector<std::string_view>& words) {
        // Keys that follow still go somewhere, so each one is checked.
        source_->tracks.push_back(Track{});
        // currentTrack_ points into source_->tracks. Only this method grows that vector, and it
        // resets the pointer right after each push_back. previousKeyLine_ = 0 restarts the order
        // check for the new track.
        currentTrack_ = &source_->tracks.back();
        previousKeyLine_ = 0;
        // A malformed 'track' line still leaves an unnamed track behind for the keys below it.
        if (words.size() != 2) return Error(line, "write a track's start as 'track <name>'");
        std::string name(words[1]);
        currentTrack_->name = name;
        currentTrack_->line = line;
        if (baseLine_ == 0) {
            // Only the first track without a base reports, so a base-less file gets one message
            // instead of one per track.
            if (!reportedMissingBase_)
                Error(line, "'base <name>' must come before the first track");
            reportedMissingBase_ = true;
            return;
        }

        std::string problem = NameProblem("track", name);
        if (!problem.empty()) return Error(line, problem);
        // An empty list accepts any name that passed NameProblem.
        if (!knownNames_->empty() &&
            std::find(knownNames_->begin(), knownNames_->end(), name) == knownNames_->end()) {
            return Error(line, "unknown track " + Quoted(name) + " for base " +
                                   Quoted(source_->base) + " (known: " + Join(*knownNames_, ", ") +
                                   ")");
        }
        // trackLines_ only holds names that passed the checks above. It keeps the first line of
        // each name, so every repeat points back to that line.
        auto [earlier, isNew] = trackLines_.emplace(name, line);
        if (!isNew) {
            return Error(line, "track " + Quoted(name) + " already appeared on line " +
                                   std::to_string(earlier->second));
        }
        // An empty path is taken to mean the name does not fit the show's buffer. The length
        // counts "res/", "_" and ".track", the base and the name, plus one byte for the
        // terminating zero: base "sync" with track "cam.x" needs 11 + 4 + 5 + 1 = 21 bytes.
        if (KeyTrackPath(source_->base.c_str(), name.c_str()).empty()) {
            const size_t length = std::strlen("res/_.track") + source_->base.size() + name.size();
            Error(line, "the path res/<base>_<track>.track of this track would take " +
                            std::to_string(length + 1) + " bytes; the show's path buffer holds " +
                            std::to_string(kKeyTrackPathSize));
        }
    }

    void ReadKey(int line, const std::vector<std::string_view>& words) {
        if (!currentTrack_) return Error(line, "a key needs a 'track <name>' line above it");
        if (words.size() != 3) {
            return Error(line, "a key is written 'time value interpolation'; this line has " +
                                   std::to_string(words.size()) + " word" +
                                   (words.size() == 1 ? "" : "s"));
        }
        Key key{};
        key.line = line;
        // All three words are parsed and every problem is reported, so one line can give up to
        // three messages.
        std::string timeProblem = ParseTime(words[0], &key.row);
        std::string valueProblem = ParseValue(words[1], &key.value);
        std::string typeProblem = ParseInterpolation(words[2], &key.type);
        for (const std::string* problem : {&timeProblem, &valueProblem, &typeProblem}) {
            if (!problem->empty()) Error(line, *problem);
        }
        // Only a bad time drops the key. A key whose value or interpolation failed is still kept,
        // so later keys are still checked against its row.
        if (!timeProblem.empty()) return;

        // previousKeyLine_ is nonzero only once this track has kept a key, so keys.back() is that
        // key. Rows must rise strictly: a key at row 100 after one at row 100 or 120 is refused
        // and not kept.
        if (previousKeyLine_ != 0) {
            int32_t previousRow = currentTrack_->keys.back().row;
            if (key.row == previousRow) {
                return Error(line, "this key lands on row " + std::to_string(key.row) +
                                       ", as does the key on line " +
                                       std::to_string(previousKeyLine_));
            }
            if (key.row < previousRow) {
                return Error(line, "row " + std::to_string(key.row) + " comes before row " +
                                       std::to_string(previousRow) + " of the key on line " +
                                       std::to_string(previousKeyLine_) + "; keys must ascend");
            }
        }
        currentTrack_->keys.push_back(key);
        previousKeyLine_ = line;
    }

    std::string_view fileName_;
    // This is either the caller's list or, from the base line on, defaultNames_; it stays null
    // until a base is read when the caller passed none.
    const std::vector<std::string>* knownNames_;
    std::vector<std::string> defaultNames_;
    TrackSource* source_;
    std::vector<std::string>* errors_;
    size_t errorsLeft_;
    bool stopped_ = false;
    bool sawVersion_ = false;
    int baseLine_ = 0;
    int loopLine_ = 0;
    bool reportedMissingBase_ = false;
    // Maps each track name that passed its checks to the line that first gave it.
    std::map<std::string, int> trackLines_;
    Track* currentTrack_ = nullptr;
    int previousKeyLine_ = 0;
};

}  // namespace

// Only the show's own set name has a default list. Any other base gets an empty one, which accepts
// any well-formed name.
std::vector<std::string> DefaultKnownNames(std::string_view base) {
    if (base != kShowTrackSetName) return {};
    return std::vector<std::string>(kShowTrackNames, kShowTrackNames + kShowTrackCount);
}

bool ParseTrackSource(std::string_view text, std::string_view fileName,
                      const std::vector<std::string>* knownNames, TrackSource* source,
                      std::vector<std::string>* errors, size_t maxErrors) {
    *source = TrackSource{};
    // *source was reset so nothing of an earlier parse remains. Success is measured by the growth
    // of *errors, so entries the caller already had are kept and do not count against this text.
    size_t errorsBefore = errors->size();
    SourceParser(fileName, knownNames, source, errors, maxErrors).Parse(text);
    return errors->size() == errorsBefore;
}

}  // namespace trackc
