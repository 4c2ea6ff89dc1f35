// Renders the countdown clock and the scroller as the show does, at a screen
// size of your choice, into a PNG: to look at the text as a person in the hall
// would. Needs a display (DISPLAY, e.g. Xvfb).
//
//   text_preview --size 1920x1080 --fish-z -20 --clock 07:00 --out preview.png
//
// --brightness b  grey level of the clock, as the aquarium leaves it (1.0)
// --background r,g,b  the cleared colour, 0 to 255 (12,40,70: about the water)
// --texts DIR     the scroll message from DIR/scroller.txt, as the show reads
//                 it from res/ (the built-in one otherwise)
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/countdown.h"
#include "platform/window/window.h"
#include "render/outline_text.h"
#include "render/show_texts.h"
#include "screenshot.h"
#include "shell/viewport.h"
#include "timeline/show_tracks.h"

namespace {

struct Options {
    int width = 1920;
    int height = 1080;
    float fishZ = 0;
    int minutes = 7;
    int seconds = 0;
    float brightness = 1;
    int background[3] = {12, 40, 70};
    std::string out = "text_preview.png";
    std::string texts;
};

bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* key = argv[i];
        const char* value = argv[i + 1];
        bool ok = true;
        if (!std::strcmp(key, "--size")) {
            ok = std::sscanf(value, "%dx%d", &o->width, &o->height) == 2;
        } else if (!std::strcmp(key, "--fish-z")) {
            o->fishZ = std::strtof(value, nullptr);
        } else if (!std::strcmp(key, "--clock")) {
            ok = std::sscanf(value, "%d:%d", &o->minutes, &o->seconds) == 2;
        } else if (!std::strcmp(key, "--brightness")) {
            o->brightness = std::strtof(value, nullptr);
        } else if (!std::strcmp(key, "--background")) {
            int* b = o->background;
            ok = std::sscanf(value, "%d,%d,%d", &b[0], &b[1], &b[2]) == 3;
        } else if (!std::strcmp(key, "--out")) {
            o->out = value;
        } else if (!std::strcmp(key, "--texts")) {
            o->texts = value;
        } else {
            ok = false;
        }
        if (!ok) return false;
    }
    return (argc % 2) == 1 && o->width > 0 && o->height > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: text_preview [--size WxH] [--fish-z x] [--clock MM:SS] "
                     "[--brightness b] [--background r,g,b] [--texts DIR] [--out file.png]\n");
        return 2;
    }
    std::string error;
    if (!platform::OpenWindowSystem(&error)) {
        std::fprintf(stderr, "text_preview: %s\n", error.c_str());
        return 1;
    }
    platform::WindowHandle window = platform::CreateGlWindow(
        platform::SurfaceFormat::Basic, platform::Placement::Windowed, o.width, o.height);
    if (!window || !platform::CreateGlContext(window)) {
        std::fprintf(stderr, "text_preview: no GL window of %dx%d\n", o.width, o.height);
        return 1;
    }
    // The show's start-up state.
    PrepareShowContext(o.width, o.height);
    LoadOutlineFonts();
    if (!o.texts.empty()) {
        LoadShowTexts(o.texts.c_str());
        for (const std::string& problem : ShowTextProblems()) {
            std::fprintf(stderr, "text_preview: %s\n", problem.c_str());
        }
    }

    // Black bars where the 16:9 picture leaves the window, as the show's clears
    // leave them; the background fills the picture itself.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLint picture[4];
    glGetIntegerv(GL_VIEWPORT, picture);
    glEnable(GL_SCISSOR_TEST);
    glScissor(picture[0], picture[1], picture[2], picture[3]);
    glClearColor(o.background[0] / 255.0f, o.background[1] / 255.0f, o.background[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColor4f(o.brightness, o.brightness, o.brightness, 1);
    CountdownMinutes = o.minutes;
    CountdownSeconds = o.seconds;
    DrawCountdown();
    // The scroller, with a `fish.z` track that holds the asked value.
    Keyframe key{0, o.fishZ, INTERP_HOLD};
    KeyTrack fishZ{nullptr, &key, 1};
    showTracks[kFishZ] = &fishZ;
    DrawScroller(0.0);

    if (!SaveBackBufferPng(o.out, o.width, o.height)) {
        std::fprintf(stderr, "text_preview: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
