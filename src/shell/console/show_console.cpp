#include "shell/console/show_console.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/countdown.h"
#include "director/break_fit.h"
#include "director/director.h"
#include "platform/network/network.h"
#include "platform/system/local_time.h"
#include "shell/console/console_token.h"
#include "shell/console/control_server.h"
#include "timeline/show_tracks.h"

namespace {

ControlChannel theChannel;
std::unique_ptr<ControlServer> theServer;
std::chrono::steady_clock::time_point firstFrame;
bool started = false;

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

// The plan's stretches as the show planned them at its first frame.
std::vector<ConsoleStretch> PlanStretches(const BreakPlan& plan) {
    const BreakTimeline& t = plan.timeline;
    auto seconds = [](int64_t rows) { return static_cast<double>(rows) / ROWS_PER_SECOND; };
    std::vector<ConsoleStretch> stretches = {
        {0, seconds(t.loopInRow), 0, seconds(t.loopInRow), "the opening and the announcement"}};
    const int64_t passes = plan.wholePasses + (plan.cutPass ? 1 : 0);
    int64_t show = t.loopInRow;
    for (int64_t pass = 1; pass <= passes; ++pass) {
        const bool cut = plan.cutPass && pass == passes;
        const int64_t to = cut ? t.loopInRow + plan.cutPassRows : t.loopOutRow;
        stretches.push_back({seconds(show), seconds(show + to - t.loopInRow), seconds(t.loopInRow),
                             seconds(to), "pass " + std::to_string(pass) + (cut ? ", cut" : "")});
        show += to - t.loopInRow;
    }
    stretches.push_back({seconds(show), seconds(show + t.endRow - t.loopOutRow),
                         seconds(t.loopOutRow), seconds(t.endRow), "the ending"});
    return stretches;
}

// What the show is doing now, from what the frame loop knows of it.
ConsoleStatus CurrentStatus() {
    ConsoleStatus status;
    status.showTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstFrame).count();
    status.timeLeft =
        BreakClockShown() ? BreakSecondsLeft() : CountdownMinutes * 60.0 + CountdownSeconds;
    if (BreakClockShown()) {
        const auto end =
            static_cast<int64_t>(std::llround(platform::LocalSecondsOfDay() + status.timeLeft)) %
            86400;
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(end / 3600),
                      static_cast<int>(end / 60 % 60), static_cast<int>(end % 60));
        status.breakEnd = text;
    }
    status.scene = SceneName(TruncateControlValue(LastFrameReading().scene));
    if (const BreakPlan* plan = FittedPlan()) {
        status.plan = PlanStretches(*plan);
        status.passes = static_cast<int64_t>(status.plan.size()) - 2;
        for (size_t i = 1; i + 1 < status.plan.size(); ++i) {
            if (status.showTime >= status.plan[i].showFrom &&
                status.showTime < status.plan[i].showTo) {
                status.pass = static_cast<int64_t>(i);
            }
        }
        if (status.showTime >= status.plan.back().showFrom) status.state = ConsoleShowState::Ending;
    }
    return status;
}

}  // namespace

int StartShowConsole(const ShowOptions& options) {
    if (options.control.empty()) return -1;
    ConsoleAddress where;
    std::string error;
    ParseConsoleAddress(options.control, &where, &error);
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
    std::fflush(stdout);
    return -1;
}

FrameResult RenderFrameServingConsole() {
    if (!started) {
        firstFrame = std::chrono::steady_clock::now();
        started = true;
    }
    for (const ConsoleCommand& command : theChannel.TakeCommands()) {
        theChannel.Answer(command.id, {false, "this show does not change its break while it runs"});
    }
    const FrameResult result = RenderFrame();
    theChannel.Publish(CurrentStatus());
    return result;
}
