#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

const char kShowUsage[] =
    "usage: interlude                      the show, fullscreen, until its end or Escape\n"
    "       interlude [--window WxH] [--display N]\n"
    "                                      the show in a normal window, or fullscreen on\n"
    "                                      display N (0 is the primary one)\n"
    "       interlude --rehearse [TIMELINE] [--window WxH] [--display N]\n"
    "                                      the show in a window (1280x720 unless --window;\n"
    "                                      fullscreen with --display alone) on the timeline\n"
    "                                      source (show/sync.tracks), compiled again whenever\n"
    "                                      it changes. Keys: Space pause, Left/Right 5 s,\n"
    "                                      Page Up/Down a minute, Home the start, [ and ]\n"
    "                                      loop in and out, F1 status line, Escape quit\n"
    "       interlude --still TIME --out FILE.png [--size WxH] [--fps N] [--samples N]\n"
    "                                      the frame the hall sees at music time TIME\n"
    "       interlude --capture FILE [--size WxH] [--fps N] [--samples N]\n"
    "                 [--from TIME] [--to TIME]\n"
    "                                      the show with its sound, as a video (ffmpeg)\n"
    "       interlude --help | --version\n"
    "TIME is m:ss.hh or seconds, at most a day. Defaults: --size 1920x1080, --fps 60,\n"
    "and 8 samples a pixel (or as many as the OpenGL has, if fewer), as on the hall's\n"
    "screen; a capture runs from 0:00 to the show's end. Run from the folder that holds\n"
    "res/.\n";

namespace {

constexpr char kNotATime[] = "is not a time (m:ss.hh or seconds, at most a day)";

// Digits with at most one decimal point and a digit before it.
bool ParseNumber(const std::string& text, double* value) {
    if (text.empty() || text[0] == '.' ||
        text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') > 1) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(*value);
}

bool ParseWhole(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int parsed = std::atoi(text.c_str());
    if (parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && ParseWhole(text.substr(0, x), 16, 16384, width) &&
           ParseWhole(text.substr(x + 1), 16, 16384, height);
}

}  // namespace

bool ParseShowTime(const std::string& text, double* seconds) {
    const size_t colon = text.find(':');
    double parsed = 0.0;
    if (colon == std::string::npos) {
        if (!ParseNumber(text, &parsed)) return false;
    } else {
        // Whole minutes, then two digits of seconds and any fraction.
        const std::string minutesPart = text.substr(0, colon);
        const std::string secondsPart = text.substr(colon + 1);
        double minutes = 0.0;
        double rest = 0.0;
        if (minutesPart.find('.') != std::string::npos || !ParseNumber(minutesPart, &minutes) ||
            secondsPart.size() < 2 || !std::isdigit(static_cast<unsigned char>(secondsPart[0])) ||
            !std::isdigit(static_cast<unsigned char>(secondsPart[1])) ||
            (secondsPart.size() > 2 && secondsPart[2] != '.') || !ParseNumber(secondsPart, &rest) ||
            rest >= 60.0) {
            return false;
        }
        parsed = minutes * 60.0 + rest;
    }
    if (parsed > kLongestShowTime) return false;
    *seconds = parsed;
    return true;
}

std::string FormatShowTime(double seconds) {
    const long hundredths =
        std::lround(std::clamp(seconds, 0.0, double(kLongestShowTime) * 1000.0) * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
    return text;
}

bool ParseShowOptions(int argc, const char* const* argv, ShowOptions* options, std::string* error) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool sawSize = false;
    bool sawFrom = false;
    bool sawTo = false;
    bool sawWindow = false;
    bool sawDisplay = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            *into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options->mode = RunMode::Help;
            return true;
        } else if (arg == "--version") {
            options->mode = RunMode::Version;
            return true;
        } else if (arg == "--still") {
            if (!value(&text)) return false;
            if (!ParseShowTime(text, &options->at)) {
                *error = "--still: '" + text + "' " + kNotATime;
                return false;
            }
            options->mode = RunMode::Still;
        } else if (arg == "--capture") {
            if (!value(&options->out)) return false;
            options->mode = RunMode::Capture;
        } else if (arg == "--rehearse") {
            options->mode = RunMode::Rehearse;
            options->timeline = kDefaultTimeline;
            // The source is optional; what follows may be the next option.
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
                options->timeline = args[++i];
            }
        } else if (arg == "--window") {
            if (!value(&text)) return false;
            if (!ParseSize(text, &options->windowWidth, &options->windowHeight)) {
                *error = "--window: '" + text + "' is not WxH, each 16 to 16384";
                return false;
            }
            sawWindow = true;
        } else if (arg == "--display") {
            if (!value(&text)) return false;
            if (!ParseWhole(text, 0, 63, &options->display)) {
                *error = "--display: '" + text + "' is not a display number from 0 to 63";
                return false;
            }
            sawDisplay = true;
        } else if (arg == "--out") {
            if (!value(&options->out)) return false;
        } else if (arg == "--size") {
            if (!value(&text)) return false;
            if (!ParseSize(text, &options->width, &options->height)) {
                *error = "--size: '" + text + "' is not WxH, each 16 to 16384";
                return false;
            }
            sawSize = true;
        } else if (arg == "--fps") {
            if (!value(&text)) return false;
            if (!ParseWhole(text, 1, 240, &options->fps)) {
                *error = "--fps: '" + text + "' is not a whole number from 1 to 240";
                return false;
            }
        } else if (arg == "--samples") {
            if (!value(&text)) return false;
            if (!ParseWhole(text, 0, 32, &options->samples)) {
                *error = "--samples: '" + text + "' is not a whole number from 0 to 32";
                return false;
            }
        } else if (arg == "--from" || arg == "--to") {
            if (!value(&text)) return false;
            double* into = arg == "--from" ? &options->from : &options->to;
            if (!ParseShowTime(text, into)) {
                *error = arg + ": '" + text + "' " + kNotATime;
                return false;
            }
            (arg == "--from" ? sawFrom : sawTo) = true;
        } else {
            *error = "unknown option '" + arg + "'";
            return false;
        }
    }
    const bool offscreen = options->mode == RunMode::Still || options->mode == RunMode::Capture;
    if (!offscreen && (sawSize || !options->out.empty())) {
        *error = "--size and --out go with --still or --capture";
        return false;
    }
    if (options->mode == RunMode::Still && options->out.empty()) {
        *error = "--still needs --out FILE.png";
        return false;
    }
    if (options->mode != RunMode::Capture && (sawFrom || sawTo)) {
        *error = "--from and --to go with --capture";
        return false;
    }
    if (sawTo && options->to <= options->from) {
        *error = "--to must come after --from";
        return false;
    }
    if (offscreen && (sawWindow || sawDisplay)) {
        *error = "--window and --display go with the show or --rehearse";
        return false;
    }
    // A rehearsal is windowed unless a display alone asks for fullscreen.
    if (options->mode == RunMode::Rehearse && !sawWindow && !sawDisplay) {
        options->windowWidth = kRehearsalWindowWidth;
        options->windowHeight = kRehearsalWindowHeight;
    }
    return true;
}
