/*
 * Runs the crew's console inside the show's frame loop. A ControlServer started from the --control
 * options fills a shared ControlChannel with commands, and each frame takes them, applies them and
 * publishes a status back. Message commands are applied at once. Break commands are parsed and
 * submitted to the show, and their futures wait in `pending` until a frame has applied them.
 * StartShowConsole must run first, since it creates the server. RenderFrameServingConsole then
 * wraps every RenderFrame, handing commands over before it and answering and publishing after it.
 */
#include "shell/console/show_console.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "app/app_context.h"
#include "app/countdown.h"
#include "director/crew_commands.h"
#include "director/director.h"
#include "platform/network/network.h"
#include "platform/system/local_time.h"
#include "render/show_texts.h"
#include "shell/console/console_token.h"
#include "shell/console/control_server.h"
#include "timeline/break_command.h"
#include "timeline/break_control.h"
#include "timeline/show_tracks.h"

namespace {

// Shared by the server and the frame loop: the server puts commands in and reads status out, and
// the frames do the reverse.
ControlChannel theChannel;
std::unique_ptr<ControlServer> theServer;
// Set by the first served frame, with `started` keeping it from being set again. CurrentStatus
// reads it for the show time while no break is shown.
std::chrono::steady_clock::time_point firstFrame;
bool started = false;

// The wording the console shows for the last frame's scene. A value matching no case reads as the
// opening, and both aquarium scenes read the same.
const char* SceneName(int32_t scene) {
    switch (static_cast<ShowScene>(scene)) {
        case ShowScene::Announcement:
            return "the announcement";
        case ShowScene::CountdownStart:
            return "the countdown starts";
        case ShowScene::LitSchool8:
            return "school 8, lit";
        case ShowScene::School7:
            return "school 7";
        case ShowScene::ClosingWord:
            return "the closing word";
        case ShowScene::Aquarium:
            return "the aquarium";
        case ShowScene::LogoFade:
            return "the logo";
        case ShowScene::LogoFadeOverAquarium:
            return "the logo over the aquarium";
        case ShowScene::School6:
            return "school 6";
        case ShowScene::School5:
            return "school 5";
        case ShowScene::School4:
            return "school 4";
        case ShowScene::School3:
            return "school 3";
        case ShowScene::School2:
            return "school 2";
        case ShowScene::School8:
            return "school 8";
        case ShowScene::Countdown:
            return "the countdown";
        case ShowScene::TestCard:
            return "the test card";
        case ShowScene::AquariumAgain:
            return "the aquarium";
        case ShowScene::School1:
            return "school 1";
    }
    return "the opening";
}

// The plan's way as the crew's commands last left it.
std::vector<ConsoleStretch> ConsoleStretches(const std::vector<PlanStretch>& stretches) {
    // Plan rows become seconds by dividing by ROWS_PER_SECOND, so a stretch of 3 × ROWS_PER_SECOND
    // rows spans 3.0 seconds.
    auto seconds = [](int64_t rows) { return static_cast<double>(rows) / ROWS_PER_SECOND; };
    std::vector<ConsoleStretch> console;
    console.reserve(stretches.size());
    for (const PlanStretch& stretch : stretches) {
        // Parts other than Pass and Ending keep this label. A pass reads as "pass 2", or "pass 2,
        // cut".
        std::string what = "the opening and the announcement";
        if (stretch.part == PlanPart::Pass) {
            what = "pass " + std::to_string(stretch.pass) + (stretch.cut ? ", cut" : "");
        } else if (stretch.part == PlanPart::Ending) {
            what = "the ending";
        }
        console.push_back({seconds(stretch.showFrom), seconds(stretch.showTo),
                           seconds(stretch.musicFrom), seconds(stretch.musicTo), what});
    }
    return console;
}

ConsoleShowState ConsoleState(BreakState state) {
    switch (state) {
        case BreakState::Playing:
            return ConsoleShowState::Playing;
        case BreakState::Held:
            return ConsoleShowState::Held;
        case BreakState::Ending:
            return ConsoleShowState::Ending;
        case BreakState::Ended:
            return ConsoleShowState::Ended;
    }
    // Reached only by a value outside the four enumerators, which the console shows as playing.
    return ConsoleShowState::Playing;
}

// What the show is doing now: the break as the last frame published it, or,
// without a break, the show's own countdown.
ConsoleStatus CurrentStatus() {
    const CrewStatus crew = PublishedCrewStatus();
    ConsoleStatus status;
    status.scene = SceneName(TruncateControlValue(LastFrameReading().scene));
    // With no break shown, the show time is wall time since the first served frame, and the time
    // left is the countdown's setting: 4 min 30 s gives 270. The break fields keep their defaults.
    if (!crew.shown) {
        status.showTime =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - firstFrame).count();
        status.timeLeft = CountdownMinutes * 60.0 + CountdownSeconds;
        return status;
    }
    status.timeLeft = crew.secondsLeft;
    status.breakEnd = crew.endTime;
    status.state = ConsoleState(crew.state);
    status.showTime = crew.showSeconds;
    status.pass = crew.pass;
    status.passes = crew.passes;
    if (crew.stretches) status.plan = ConsoleStretches(*crew.stretches);
    return status;
}

// A command the show has taken and not yet answered: the frame that
// applies it answers.
struct PendingAnswer {
    uint64_t id = 0;
    std::future<BreakAnswer> answer;
};
// Filled by HandCommandsToTheShow and drained by AnswerWhatTheFrameApplied, both called from
// RenderFrameServingConsole.
std::vector<PendingAnswer> pending;

// The scroller's new message, applied at once: the frame loop is between
// frames here. Said on standard error as the break's commands are.
ConsoleAnswer SetMessage(const ConsoleCommand& command) {
    const LiveMessageAnswer answer = SetScrollMessage(command.text);
    // Lets the run end an open progress line before this line is printed. In an offscreen run this
    // is EndProgressLine.
    if (theApp.beforeMessage) theApp.beforeMessage();
    std::fprintf(stderr, "interlude: %s message (the console, from %s)%s %s%s\n",
                 FormatTimeOfDay(platform::LocalSecondsOfDay()).c_str(), command.from.c_str(),
                 answer.accepted ? ":" : " refused:", answer.said.c_str(),
                 answer.accepted ? "" : "; the scroller keeps its message");
    return {answer.accepted, answer.said};
}

void HandCommandsToTheShow() {
    // Each command taken is answered in this loop, or, when the show accepted it into its queue,
    // later, once a frame has applied it.
    for (const ConsoleCommand& command : theChannel.TakeCommands()) {
        if (command.kind == ConsoleCommandKind::Message) {
            theChannel.Answer(command.id, SetMessage(command));
            continue;
        }
        BreakCommand parsed;
        std::string why;
        if (!ParseBreakCommand(command.text, &parsed, &why)) {
            theChannel.Answer(command.id, {false, why});
            continue;
        }
        // An empty result means the show's queue of waiting commands is full, so the command is
        // refused rather than kept.
        auto answer = SubmitBreakCommand(parsed, "the console, from " + command.from);
        if (!answer) {
            theChannel.Answer(command.id, {false, "too many commands are waiting"});
            continue;
        }
        pending.push_back({command.id, std::move(*answer)});
    }
}

void AnswerWhatTheFrameApplied() {
    for (auto it = pending.begin(); it != pending.end();) {
        // Polls without blocking: an answer that is not ready stays pending for a later frame, so
        // the frame loop never waits on the show.
        if (it->answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        const BreakAnswer answer = it->answer.get();
        theChannel.Answer(it->id, {answer.accepted, answer.said});
        it = pending.erase(it);
    }
}

}  // namespace

int StartShowConsole(const ShowOptions& options) {
    // No --control means no console, and the show goes on.
    if (options.control.empty()) return -1;
    ConsoleAddress where;
    std::string error;
    ParseConsoleAddress(options.control, &where, &error);
    // A fresh token, unless --control-token names a file; that file then supplies the token or is
    // created holding it. A failure there gives one line and exit code 2.
    std::string token = NewToken();
    bool created = false;
    if (!options.controlToken.empty() &&
        !LoadOrCreateToken(options.controlToken, &token, &created, &error)) {
        std::fprintf(stderr, "interlude: --control-token %s\n", error.c_str());
        return 2;
    }
    theServer = ControlServer::Start(where, token, &theChannel, &error);
    if (!theServer) {
        std::fprintf(stderr, "interlude: --control %s: %s\n", options.control.c_str(),
                     error.c_str());
        return 2;
    }
    theApp.liveScrollMessage = true;
    if (created) {
        std::fprintf(stderr, "interlude: a new token in %s, readable by its owner alone\n",
                     options.controlToken.c_str());
    }
    // Every address the console can be reached at, for the crew to open;
    // the token in the fragment, which no request carries.
    const std::vector<std::string> addresses = where.address == "0.0.0.0"
                                                   ? platform::MachineAddresses()
                                                   : std::vector<std::string>{where.address};
    for (const std::string& address : addresses) {
        std::printf("the crew's console: http://%s:%u/#token=%s\n", address.c_str(),
                    static_cast<unsigned>(theServer->port()), token.c_str());
    }
    // Flushed so the addresses appear at once, even when standard output is a pipe or a file.
    std::fflush(stdout);
    return -1;
}

FrameResult RenderFrameServingConsole() {
    // Show time counts from the first served frame, not from start-up.
    if (!started) {
        firstFrame = std::chrono::steady_clock::now();
        started = true;
    }
    // The frame applies what is handed over before it, and answers it.
    HandCommandsToTheShow();
    const FrameResult result = RenderFrame();
    // Answers come after RenderFrame because the commands handed over just before it are applied
    // by this frame, so the status published next reflects them.
    AnswerWhatTheFrameApplied();
    theChannel.Publish(CurrentStatus());
    return result;
}
