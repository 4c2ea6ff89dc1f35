/*
 * Converts between the console's JSON bodies and the show's text forms. Command bodies and typed
 * commands both pass through CheckShape, which finds the word in kCommandWords, checks the value's
 * length and characters, and then runs the frame loop's own ParseBreakCommand so that a bad time
 * is refused in the show's words. Message bodies are checked as UTF-8 text with DecodeTextFile.
 * StatusJson and ErrorJson build the answers, replacing invalid UTF-8 rather than failing.
 */
#include "shell/console/console_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/countdown.h"
#include "render/text_decoding.h"
#include "timeline/break_command.h"

namespace {

// One command: its word, whether it takes a value, the characters that value may hold, and the
// form a refusal names.
struct CommandWord {
    const char* word;
    bool takesValue;
    const char* valueCharacters;
    const char* valueForm;
};

// The commands of the show's keys and command file, as the console hands
// them on; the frame loop's parser reads their values.
constexpr CommandWord kCommandWords[] = {
    {"add", true, "-0123456789:", "[-]M:SS"},
    {"until", true, "0123456789:", "HH:MM[:SS]"},
    {"for", true, "0123456789:", "M:SS or H:MM:SS"},
    {"hold", false, "", ""},
    {"release", false, "", ""},
    {"end", false, "", ""},
};

const CommandWord* FindWord(const std::string& word) {
    // Exact, case-sensitive match against the table, so "Add" is unknown.
    for (const CommandWord& known : kCommandWords) {
        if (word == known.word) return &known;
    }
    return nullptr;
}

std::string WordList() {
    std::string list;
    for (const CommandWord& known : kCommandWords) {
        // In table order, with ", " between words: "add, until, for, hold, release, end".
        list += (list.empty() ? "" : ", ") + std::string(known.word);
    }
    return list;
}

// The text of a command word and its value, when they have the right shape.
bool CheckShape(const std::string& word, const std::string& value, std::string* text,
                std::string* why) {
    const CommandWord* known = FindWord(word);
    if (!known) {
        *why = "unknown command (the commands are " + WordList() + ")";
        return false;
    }
    if (!known->takesValue) {
        // A command without a value refuses any value at all, so "hold 1" fails here.
        if (!value.empty()) {
            *why = word + " takes no value";
            return false;
        }
        *text = word;
        return true;
    }
    if (value.empty()) {
        *why = word + " needs a value: " + known->valueForm;
        return false;
    }
    // Cheap checks before parsing: length, allowed characters, and a '-' only at position 0.
    // Example: "-5:00" passes for add, "5-:00" fails on the '-' found from position 1, and "-1:00"
    // fails for until because '-' is not among its characters.
    const bool plain = value.size() <= kLongestCommandValue &&
                       value.find_first_not_of(known->valueCharacters) == std::string::npos &&
                       value.find('-', 1) == std::string::npos;
    if (!plain) {
        *why = word + " takes " + known->valueForm;
        return false;
    }
    // The value as the show reads it: a time the show would refuse is
    // refused here, in the show's words.
    BreakCommand command;
    // The parsed command is thrown away; only its verdict and reason are used.
    if (!ParseBreakCommand(word + " " + value, &command, why)) return false;
    *text = word + " " + value;
    return true;
}

const char* StateName(ConsoleShowState state) {
    switch (state) {
        case ConsoleShowState::Playing:
            return "playing";
        case ConsoleShowState::Held:
            return "held";
        case ConsoleShowState::Ending:
            return "ending";
        case ConsoleShowState::Ended:
            return "ended";
    }
    // Reached only for a value that none of the named cases covers.
    return "playing";
}

// Seconds to the hundredth: enough for a person, and short.
double Hundredths(double seconds) {
    // Example: 12.345 becomes 1234.5, rounds to 1235 and gives 12.35; NaN and infinity give 0.
    return std::isfinite(seconds) ? std::round(seconds * 100.0) / 100.0 : 0.0;
}

}  // namespace

bool CommandTextOfBody(const std::string& body, std::string* text, std::string* why) {
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        *why = "the body is not JSON";
        return false;
    }
    if (!json.is_object()) {
        *why = "the body is not a JSON object";
        return false;
    }
    // Every field must be command or value and must be a string. An unknown key is quoted at no
    // more than 40 bytes, so a long key cannot swell the reason.
    for (const auto& [key, value] : json.items()) {
        if (key != "command" && key != "value") {
            *why = "unknown field '" + key.substr(0, 40) + "' (the fields are command and value)";
            return false;
        }
        if (!value.is_string()) {
            *why = "'" + key + "' is not a string";
            return false;
        }
    }
    if (!json.contains("command")) {
        *why = "no command";
        return false;
    }
    // A missing value reads as empty, the same as "": {"command":"hold"} passes, while
    // {"command":"add"} is refused as needing a value.
    return CheckShape(json["command"].get<std::string>(), json.value("value", std::string()), text,
                      why);
}

bool MessageTextOfBody(const std::string& body, std::string* text, std::string* why) {
    // These bytes are used only to explain a body that does not parse.
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        // JSON is UTF-8: say so in the file's words when that is what is wrong.
        const DecodedText decoded =
            DecodeTextFile({bytes, body.size()}, [](char32_t) { return true; });
        *why = decoded.refusal.starts_with("not UTF-8") ? "the body is " + decoded.refusal
                                                        : "the body is not JSON";
        return false;
    }
    // Exactly one field, and it must be text.
    if (!json.is_object() || json.size() != 1 || !json.contains("text")) {
        *why = "the body is not {\"text\": ...}";
        return false;
    }
    if (!json["text"].is_string()) {
        *why = "'text' is not a string";
        return false;
    }
    *text = json["text"].get<std::string>();
    // The string decoded from the JSON is checked again as a text file would be. Because the
    // predicate accepts every character, only DecodeTextFile's own refusals apply here, not the
    // fonts.
    const DecodedText decoded =
        DecodeTextFile({reinterpret_cast<const uint8_t*>(text->data()), text->size()},
                       [](char32_t) { return true; });
    if (!decoded.refusal.empty()) {
        *why = "the message: " + decoded.refusal;
        return false;
    }
    return true;
}

bool CommandBodyOfText(const std::string& text, std::string* body, std::string* why) {
    // Splits at the first space only: "add 5:00" gives add and 5:00. With two spaces the value is
    // " 5:00", which fails the character check.
    const size_t space = text.find(' ');
    const std::string word = text.substr(0, space);
    const std::string value = space == std::string::npos ? "" : text.substr(space + 1);
    std::string checked;
    if (!CheckShape(word, value, &checked, why)) return false;
    // The body carries the word and value exactly as CheckShape saw them, so CommandTextOfBody
    // checks those same two strings.
    nlohmann::json json = {{"command", word}};
    if (!value.empty()) json["value"] = value;
    *body = json.dump();
    return true;
}

std::string StatusJson(const ConsoleStatus& status, double ageSeconds, int64_t serverTime,
                       const std::string& said) {
    // Plan and status times go out to the hundredth, while time_left is whole seconds rounded up
    // and never below 0: 4.2 gives 5 and -3 gives 0.
    nlohmann::json plan = nlohmann::json::array();
    for (const ConsoleStretch& stretch : status.plan) {
        plan.push_back({{"show_from", Hundredths(stretch.showFrom)},
                        {"show_to", Hundredths(stretch.showTo)},
                        {"music_from", Hundredths(stretch.musicFrom)},
                        {"music_to", Hundredths(stretch.musicTo)},
                        {"what", stretch.what}});
    }
    // Invalid UTF-8 in a text from the show becomes U+FFFD rather than an
    // answer that cannot be made.
    nlohmann::json json = {
        {"time_left",
         std::isfinite(status.timeLeft) ? std::ceil(std::max(0.0, status.timeLeft)) : 0.0},
        {"clock", ClockFaceText(status.timeLeft)},
        {"break_end", status.breakEnd.empty() ? nlohmann::json() : nlohmann::json(status.breakEnd)},
        {"state", StateName(status.state)},
        {"show_time", Hundredths(status.showTime)},
        {"pass", status.pass},
        {"passes", status.passes},
        {"scene", status.scene},
        {"plan", plan},
        {"server_time", serverTime},
        {"age", Hundredths(ageSeconds)},
    };
    // said appears only when it is not empty.
    if (!said.empty()) json["said"] = said;
    // Indent -1 gives one compact line. With ensure_ascii false, UTF-8 stays as it is, and replace
    // turns any invalid bytes into U+FFFD instead of throwing.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ErrorJson(const std::string& reason, int64_t serverTime) {
    // The same replace handling applies here, because a reason can quote a field name cut at 40
    // bytes, possibly in the middle of a character.
    return nlohmann::json{{"error", reason}, {"server_time", serverTime}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}
