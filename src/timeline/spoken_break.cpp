/*
 * Turns a break length into the names of the announcer clips that say it, into their files and
 * into readable text: BreakInWords rounds to whole minutes, Say adds a number and its unit, and
 * SpokenText joins the words.
 */
#include "timeline/spoken_break.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kMostMinutes = 24 * 60;

// The clip of each number from one to fifty-nine, named as it is written.
constexpr std::string_view kOnes[] = {"",        "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::string_view kTensAndOnes[6][10] = {
    {},
    {},
    {"twenty", "twenty-one", "twenty-two", "twenty-three", "twenty-four", "twenty-five",
     "twenty-six", "twenty-seven", "twenty-eight", "twenty-nine"},
    {"thirty", "thirty-one", "thirty-two", "thirty-three", "thirty-four", "thirty-five",
     "thirty-six", "thirty-seven", "thirty-eight", "thirty-nine"},
    {"forty", "forty-one", "forty-two", "forty-three", "forty-four", "forty-five", "forty-six",
     "forty-seven", "forty-eight", "forty-nine"},
    {"fifty", "fifty-one", "fifty-two", "fifty-three", "fifty-four", "fifty-five", "fifty-six",
     "fifty-seven", "fifty-eight", "fifty-nine"}};

std::string_view Number(int64_t n) {
    // Valid from 1 to 59; each caller's count stays in that range, since minutes are clamped to at
    // least 1 and "and" is said only when minutes % 60 is not 0: 47 gives kTensAndOnes[4][7],
    // "forty-seven".
    return n < 20 ? kOnes[n] : kTensAndOnes[n / 10][n % 10];
}

void Say(int64_t count, std::string_view one, std::string_view many,
         std::vector<std::string_view>* words) {
    words->push_back(Number(count));
    words->push_back(count == 1 ? one : many);
}

}  // namespace

std::vector<std::string_view> BreakInWords(double seconds) {
    // Half a minute rounds up: 757 s is 12.62 minutes, plus 0.5, floored to 13; NaN or infinity
    // says one minute, and negatives clamp to one.
    const double rounded = std::isfinite(seconds) ? std::floor(seconds / 60.0 + 0.5) : 1.0;
    const auto minutes = static_cast<int64_t>(std::clamp(rounded, 1.0, double(kMostMinutes)));
    std::vector<std::string_view> words{"you_have"};
    if (minutes < 60) {
        Say(minutes, "minute", "minutes", &words);
        return words;
    }
    Say(minutes / 60, "hour", "hours", &words);
    // Whole hours say no "and": 7200 s is {"you_have", "two", "hours"}.
    if (minutes % 60 != 0) {
        words.push_back("and");
        Say(minutes % 60, "minute", "minutes", &words);
    }
    return words;
}

std::string VoiceClipPath(std::string_view word, std::string_view folder) {
    return std::string(folder) + "/voice/" + std::string(word) + ".mp3";
}

std::string SpokenText(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::string_view word : words) {
        if (!text.empty()) text += ' ';
        // Underscores in clip names become spaces: "you_have" reads "you have".
        for (char c : word) text += c == '_' ? ' ' : c;
    }
    return text;
}
