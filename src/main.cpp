#include <malloc.h>

#include <cstdio>
#include <string>

#include "app/app_context.h"
#include "assets/texture_loader.h"
#include "director/director.h"
#include "shell/break_options.h"
#include "shell/command_line.h"
#include "shell/offscreen_show.h"
#include "shell/rehearsal.h"
#include "shell/run_demo.h"

int main(int argc, char** argv) {
    // Blocks of 4 MiB and more (each decoded picture, each texture the GL
    // keeps) come from the system and go back to it when freed. Left to
    // itself, malloc raises this bound at the first such free and then
    // keeps the loader's freed pictures in its per-thread pools, resident
    // beside the textures for the rest of the show: some 40 MB.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ShowOptions options;
    std::string error;
    if (!ParseShowOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "interlude: %s\n%s", error.c_str(), ShowUsage().c_str());
        return 2;
    }
    if (options.mode == RunMode::Help) {
        std::fputs(ShowUsage().c_str(), stdout);
        return 0;
    }
    if (const int code = SetUpBreak(options); code >= 0) return code;
    // The pictures need no window: their decoding overlaps the window
    // system's and the GL driver's start, and the loader thread takes them up.
    if (options.mode != RunMode::Plan) StartPreparingTextures();
    switch (options.mode) {
        case RunMode::Help:
        case RunMode::Plan:
            return 0;
        case RunMode::Still:
        case RunMode::Capture:
            return RunOffscreenShow(options, InitDemo, RenderFrame, LoadTexturesThread);
        case RunMode::Rehearse:
            return RunRehearsal(options, InitDemo, RenderFrame, LoadTexturesThread);
        case RunMode::Show:
            break;
    }
    theApp.windowRequest = {options.display, options.windowWidth, options.windowHeight};
    return RunDemo(InitDemo, RenderFrame, LoadTexturesThread);
}
