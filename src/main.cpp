#include <cstdio>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "assets/texture_loader.h"
#include "director/director.h"
#include "platform/system/process_start.h"
#include "shell/break_options.h"
#include "shell/command_line.h"
#include "shell/console/console_client.h"
#include "shell/console/show_console.h"
#include "shell/crew_keys.h"
#include "shell/offscreen_show.h"
#include "shell/rehearsal.h"
#include "shell/run_demo.h"

int main(int argc, char** argv) {
    platform::StartProcess();
    const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    ShowOptions options;
    std::string error;
    if (!ParseShowOptions(static_cast<int>(pointers.size()), pointers.data(), &options, &error)) {
        std::fprintf(stderr, "interlude: %s\n%s", error.c_str(), ShowUsage().c_str());
        return 2;
    }
    if (options.mode == RunMode::Help) {
        std::fputs(ShowUsage().c_str(), stdout);
        return 0;
    }
    if (options.mode == RunMode::Version) {
        std::printf("interlude %s\n", INTERLUDE_VERSION);
        return 0;
    }
    if (options.mode == RunMode::Send) {
        ConsoleAddress to;
        ParseConsoleAddress(options.sendTo, &to, &error);
        return RunConsoleClient(options.send, to, options.controlToken);
    }
    if (const int code = SetUpBreak(options); code >= 0) return code;
    // Before any window: a console that cannot start ends the show here.
    if (const int code = StartShowConsole(options); code >= 0) return code;
    // The pictures need no window: their decoding overlaps the window
    // system's and the GL driver's start, and the loader thread takes them up.
    if (options.mode != RunMode::Plan) StartPreparingTextures();
    switch (options.mode) {
        case RunMode::Help:
        case RunMode::Version:
        case RunMode::Plan:
        case RunMode::Send:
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
    // The crew's keys only where a break is fitted: the plain show keeps its own.
    if (options.breakFor >= 0 || options.breakUntil >= 0) theApp.handleEvent = FittedShowWindowProc;
    return RunDemo(InitDemo, options.control.empty() ? RenderFrame : RenderFrameServingConsole,
                   LoadTexturesThread);
}
