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
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace trackc {

namespace {

struct InterpolationName {
    std::string_view name;
    int32_t type;
};

constexpr InterpolationName kInterpolationNames[] = {
    {"hold", INTERP_HOLD},
    {"linear", INTERP_LINEAR},
    {"smooth", INTERP_SMOOTHSTEP},
    {"ease-in", INTERP_EASE_IN},
};
// Any other type byte, which only a binary file can hold, is written
// "raw:<n>"; the show reads it as 0.0 up to the next key.
constexpr std::string_view kRawTypePrefix = "raw:";

// 20 rows a second is 5 hundredths of a second a row.
constexpr int64_t kHundredthsPerRow = 100 / static_cast<int64_t>(ROWS_PER_SECOND);

}  // namespace

std::string Excerpt(std::string_view text) {
    constexpr size_t kMaxShown = 40;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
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

std::string Quoted(std::string_view text) {
    return "'" + Excerpt(text) + "'";
}

// The words of a line, up to a '#' comment.
std::vector<std::string_view> SplitWords(std::string_view line) {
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

template <typename Number>
bool ParseWhole(std::string_view text, Number* number, std::errc* error = nullptr) {
    // One sign at most: a '+' before the '-' that from_chars reads is no number.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *number);
    // Out of range only when the whole text is a number.
    if (ec == std::errc::result_out_of_range && end != text.data() + text.size()) {
        ec = std::errc::invalid_argument;
    }
    if (error) *error = ec;
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A row, or minutes:seconds.hundredths rounded to the nearest row. Returns an
// error message, empty when *row was set.
std::string ParseTime(std::string_view text, int32_t* row) {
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
    std::string_view seconds = rest.substr(0, rest.find('.'));
    std::string_view hundredths =
        seconds.size() < rest.size() ? rest.substr(seconds.size() + 1) : std::string_view("00");
    if (!AllDigits(minutes) || seconds.size() != 2 || !AllDigits(seconds) ||
        hundredths.size() != 2 || !AllDigits(hundredths)) {
        return Quoted(text) + " is not a time: write minutes:seconds.hundredths with two digits " +
               "of seconds and of hundredths (1:05.35)";
    }
    int64_t minuteCount = 0;
    if (minutes.size() > 9 || !ParseWhole(minutes, &minuteCount)) {
        return "time " + Quoted(text) + " lies beyond the last row";
    }
    int secondCount = (seconds[0] - '0') * 10 + (seconds[1] - '0');
    if (secondCount >= 60) return "seconds must be below 60 in " + Quoted(text);
    int64_t total =
        (minuteCount * 60 + secondCount) * 100 + (hundredths[0] - '0') * 10 + (hundredths[1] - '0');
    // Nearest row; a hundredth is a fifth of a row, so there are no ties.
    int64_t nearest = (total + kHundredthsPerRow / 2) / kHundredthsPerRow;
    if (nearest > std::numeric_limits<int32_t>::max()) {
        return "time " + Quoted(text) + " lies beyond the last row";
    }
    *row = static_cast<int32_t>(nearest);
    return "";
}

// A value's exact bits, for those no decimal number gives (infinities and
// NaNs, which only a binary file can hold): "bits:" and eight hex digits.
constexpr std::string_view kBitsPrefix = "bits:";

std::string ParseValue(std::string_view text, float* value) {
    if (text.substr(0, kBitsPrefix.size()) == kBitsPrefix) {
        std::string_view hex = text.substr(kBitsPrefix.size());
        uint32_t bits = 0;
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
        if (hex.size() != 8 || ec != std::errc() || end != hex.data() + hex.size()) {
            return "value " + Quoted(text) + " must be 'bits:' and eight hex digits";
        }
        std::memcpy(value, &bits, sizeof bits);
        return "";
    }
    std::errc error;
    if (ParseWhole(text, value, &error)) {
        if (!std::isfinite(*value)) return "value " + Quoted(text) + " is not a finite number";
        return "";
    }
    if (error != std::errc::result_out_of_range)
        return "value " + Quoted(text) + " is not a number";
    // Too small for a float is stored as the nearest one: a denormal or a
    // zero of the value's sign. Too large is an error. The text is a
    // well-formed number here, which strtod reads alike and tells which.
    const double wide = std::strtod(std::string(text).c_str(), nullptr);
    if (!(std::fabs(wide) < std::numeric_limits<float>::min())) {
        return "value " + Quoted(text) + " is beyond the range of a 32-bit float";
    }
    *value = static_cast<float>(wide);
    return "";
}

std::string ParseInterpolation(std::string_view text, int32_t* type) {
    for (const InterpolationName& known : kInterpolationNames) {
        if (text == known.name) {
            *type = known.type;
            return "";
        }
    }
    if (text.substr(0, kRawTypePrefix.size()) == kRawTypePrefix) {
        std::string_view number = text.substr(kRawTypePrefix.size());
        if (ParseWhole(number, type) && *type >= -128 && *type <= 127) return "";
        return "raw type " + Quoted(number) + " must be a whole number from -128 to 127";
    }
    return "unknown interpolation " + Quoted(text) + " (hold, linear, smooth or ease-in)";
}

// Names become parts of file names: keep them to a safe set of characters.
std::string NameProblem(std::string_view what, std::string_view name) {
    bool safe = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
    if (safe) return "";
    return std::string(what) + " name " + Quoted(name) +
           " may hold only letters, digits, '.', '_' and '-'";
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    return joined;
}

class SourceParser {
public:
    SourceParser(std::string_view fileName, const std::vector<std::string>* knownNames,
                 TrackSource* source, std::vector<std::string>* errors, size_t maxErrors)
        : fileName_(fileName),
          knownNames_(knownNames),
          source_(source),
          errors_(errors),
          errorsLeft_(maxErrors) {}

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
        if (stopped_) return;
        if (!sawVersion_) Error(1, VersionLineWanted());
        if (sawVersion_ && baseLine_ == 0 && source_->tracks.empty()) {
            Error(1, "no 'base <name>' line names the track set");
        }
    }

private:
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
        if (loopLine_ != 0) {
            return Error(
                line, "'loop' is given again; it was given on line " + std::to_string(loopLine_));
        }
        loopLine_ = line;
        LoopSection loop;
        loop.line = line;
        std::string inProblem = ParseTime(words[1], &loop.inRow);
        std::string outProblem = ParseTime(words[2], &loop.outRow);
        for (const std::string* problem : {&inProblem, &outProblem}) {
            if (!problem->empty()) Error(line, *problem);
        }
        if (!inProblem.empty() || !outProblem.empty()) return;
        if (loop.inRow < 0) {
            return Error(line, "the loop in, row " + std::to_string(loop.inRow) +
                                   ", lies before the music's start");
        }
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
        baseLine_ = line;
        source_->baseLine = line;
        source_->base = words[1];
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
        currentTrack_ = &source_->tracks.back();
        previousKeyLine_ = 0;
        if (words.size() != 2) return Error(line, "write a track's start as 'track <name>'");
        std::string name(words[1]);
        currentTrack_->name = name;
        currentTrack_->line = line;
        if (baseLine_ == 0) {
            if (!reportedMissingBase_)
                Error(line, "'base <name>' must come before the first track");
            reportedMissingBase_ = true;
            return;
        }

        std::string problem = NameProblem("track", name);
        if (!problem.empty()) return Error(line, problem);
        if (!knownNames_->empty() &&
            std::find(knownNames_->begin(), knownNames_->end(), name) == knownNames_->end()) {
            return Error(line, "unknown track " + Quoted(name) + " for base " +
                                   Quoted(source_->base) + " (known: " + Join(*knownNames_, ", ") +
                                   ")");
        }
        auto [earlier, isNew] = trackLines_.emplace(name, line);
        if (!isNew) {
            return Error(line, "track " + Quoted(name) + " already appeared on line " +
                                   std::to_string(earlier->second));
        }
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
        std::string timeProblem = ParseTime(words[0], &key.row);
        std::string valueProblem = ParseValue(words[1], &key.value);
        std::string typeProblem = ParseInterpolation(words[2], &key.type);
        for (const std::string* problem : {&timeProblem, &valueProblem, &typeProblem}) {
            if (!problem->empty()) Error(line, *problem);
        }
        if (!timeProblem.empty()) return;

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
    std::map<std::string, int> trackLines_;
    Track* currentTrack_ = nullptr;
    int previousKeyLine_ = 0;
};

void AppendLittleEndian(std::string* out, uint32_t bits) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(bits >> shift));
}

std::string FormatValue(float value) {
    char text[32];
    if (!std::isfinite(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "%.*s%08x", static_cast<int>(kBitsPrefix.size()),
                      kBitsPrefix.data(), bits);
        return text;
    }
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FormatInterpolation(int32_t type) {
    for (const InterpolationName& known : kInterpolationNames) {
        if (type == known.type) return std::string(known.name);
    }
    return std::string(kRawTypePrefix) + std::to_string(type);
}

// Columns line up; a word wider than its column still gets one space.
std::string PadRight(std::string text, size_t width) {
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

}  // namespace

std::vector<std::string> DefaultKnownNames(std::string_view base) {
    if (base != kShowTrackSetName) return {};
    return std::vector<std::string>(kShowTrackNames, kShowTrackNames + kShowTrackCount);
}

bool ParseTrackSource(std::string_view text, std::string_view fileName,
                      const std::vector<std::string>* knownNames, TrackSource* source,
                      std::vector<std::string>* errors, size_t maxErrors) {
    *source = TrackSource{};
    size_t errorsBefore = errors->size();
    SourceParser(fileName, knownNames, source, errors, maxErrors).Parse(text);
    return errors->size() == errorsBefore;
}

std::string EncodeTrackFile(const Track& track) {
    std::string bytes;
    bytes.reserve(kKeyFileHeaderBytes + track.keys.size() * kKeyFileBytes);
    AppendLittleEndian(&bytes, static_cast<uint32_t>(track.keys.size()));
    for (const Key& key : track.keys) {
        uint32_t valueBits;
        std::memcpy(&valueBits, &key.value, sizeof valueBits);
        AppendLittleEndian(&bytes, static_cast<uint32_t>(key.row));
        AppendLittleEndian(&bytes, valueBits);
        bytes.push_back(static_cast<char>(static_cast<int8_t>(key.type)));
    }
    return bytes;
}

void LoadSourceTrack(const Track& track, KeyTrack* into) {
    const std::string bytes = EncodeTrackFile(track);
    DecodeKeyTrack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), into);
}

Track DecodeTrackFile(std::string_view name, std::string_view bytes, std::string* note) {
    KeyTrack loaded{};
    int32_t declared =
        DecodeKeyTrack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &loaded);
    Track track{std::string(name), {}};
    track.keys.reserve(static_cast<size_t>(loaded.keyCount));
    for (int32_t i = 0; i < loaded.keyCount; ++i) {
        const Keyframe& key = loaded.keys[i];
        track.keys.push_back({key.row, key.value, key.type});
    }
    std::free(loaded.keys);

    // Say how the file departs from a well-formed one, if it does.
    std::vector<std::string> faults;
    uint64_t held = bytes.size() >= kKeyFileHeaderBytes
                        ? (bytes.size() - kKeyFileHeaderBytes) / kKeyFileBytes
                        : 0;
    if (bytes.size() < kKeyFileHeaderBytes) {
        faults.push_back("it is too short to hold a key count");
    } else if (declared < 0) {
        faults.push_back("its key count is negative (" + std::to_string(declared) + ")");
    } else {
        if (static_cast<uint64_t>(declared) > held) {
            faults.push_back("its count says " + std::to_string(declared) +
                             " keys but it holds only " + std::to_string(held) + " whole");
        }
        uint64_t expectedSize = kKeyFileHeaderBytes + uint64_t{kKeyFileBytes} * declared;
        if (bytes.size() > expectedSize) {
            faults.push_back(std::to_string(bytes.size() - expectedSize) +
                             " bytes follow the last counted key");
        }
        uint64_t usable = std::min<uint64_t>(declared, held);
        if (track.keys.size() < usable) {
            faults.push_back("the rows stop ascending at key " + std::to_string(track.keys.size()));
        }
    }
    for (size_t i = 0; i < track.keys.size(); ++i) {
        if (!std::isfinite(track.keys[i].value)) {
            faults.push_back("key " + std::to_string(i) + " has no finite value (" +
                             FormatValue(track.keys[i].value) + ")");
            break;
        }
    }
    note->clear();
    if (!faults.empty()) {
        *note = Join(faults, "; ") + "; the show reads " + std::to_string(track.keys.size()) +
                " key" + (track.keys.size() == 1 ? "" : "s");
    }
    return track;
}

namespace {

// A loop file's two keys: the track reads 1 inside the section, 0 after it.
constexpr float kLoopInValue = 1.0f;
constexpr float kLoopOutValue = 0.0f;

}  // namespace

std::string LoopFilePath(std::string_view dir, std::string_view base) {
    return std::string(dir) + "/" + std::string(base) + ".loop.track";
}

std::string EncodeLoopFile(const std::optional<LoopSection>& loop) {
    Track track{"loop", {}};
    if (loop) {
        track.keys = {{loop->inRow, kLoopInValue, INTERP_HOLD},
                      {loop->outRow, kLoopOutValue, INTERP_HOLD}};
    }
    return EncodeTrackFile(track);
}

std::optional<LoopSection> DecodeLoopFile(std::string_view bytes, std::string* note) {
    const Track track = DecodeTrackFile("loop", bytes, note);
    if (note->empty() && track.keys.empty()) return std::nullopt;
    const std::vector<Key>& keys = track.keys;
    if (note->empty() && keys.size() == 2 && keys[0].row >= 0 && keys[0].value == kLoopInValue &&
        keys[1].value == kLoopOutValue && keys[0].type == INTERP_HOLD &&
        keys[1].type == INTERP_HOLD) {
        // Rows ascend in whatever the track decoder keeps.
        return LoopSection{keys[0].row, keys[1].row, 0};
    }
    const std::string why =
        "it holds no loop section (two hold keys: the loop in at 1, the loop out at 0)";
    *note = note->empty() ? why : *note + "; " + why;
    return std::nullopt;
}

std::string FormatTime(int32_t row, TimeStyle style) {
    if (style == TimeStyle::Rows || row < 0) return std::to_string(row);
    return FormatShowTime(row / ROWS_PER_SECOND);
}

std::string FormatTrackSource(const TrackSource& source, TimeStyle style) {
    const int version = source.loop ? std::max(source.version, kLoopFormatVersion) : source.version;
    std::string text = std::string(kVersionKeyword) + " " + std::to_string(version) + "\n";
    text += "base " + source.base + "\n";
    if (source.loop) {
        text += std::string(kLoopKeyword) + " " + FormatTime(source.loop->inRow, style) + " " +
                FormatTime(source.loop->outRow, style) + "\n";
    }
    for (const Track& track : source.tracks) {
        text += "\ntrack " + track.name + "\n";
        for (const Key& key : track.keys) {
            text += "    " + PadRight(FormatTime(key.row, style), 12) +
                    PadRight(FormatValue(key.value), 16) + FormatInterpolation(key.type) + "\n";
        }
    }
    return text;
}

}  // namespace trackc
