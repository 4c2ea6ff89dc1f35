// The show with its console, in its window on a display of its own: the
// hostile clients of hostile_clients.h against it while the crew follows
// it, and a console that cannot start ending the show before any window.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "console/console_fixture.h"
#include "console/hostile_clients.h"
#include "console/show_with_console.h"
#include "platform/network/network.h"

namespace {

using namespace std::chrono_literals;

TEST(ShowConsole, TheCrewFollowsTheShowWhileTheNetworkAttacksIt) {
    ShowWithConsole crew;
    std::string said;
    ASSERT_TRUE(crew.Start(&said)) << said;
    // The show's first frames.
    std::this_thread::sleep_for(5s);

    const uint16_t port = static_cast<uint16_t>(std::stoi(crew.where().substr(10)));
    const HostileReport report = RunHostileClients(port, crew.token());
    EXPECT_EQ(report.crewAnswered, report.crewAsked);
    EXPECT_GT(report.crewAsked, 20);
    EXPECT_LT(report.slowestCrewAnswer, 1.0);
    EXPECT_EQ(report.wrongSignaturesRefused, 1000);
    EXPECT_EQ(report.overTheLimitClosed, 8);
    EXPECT_LE(report.slowClientCutAfter, 12.0);
    // The clock keeps the true time: what it lost is what the wall clock ran.
    ASSERT_GE(report.crewTimeLeft.size(), 2u);
    const double lost = report.crewTimeLeft.front() - report.crewTimeLeft.back();
    const double ran = report.crewAskedAt.back() - report.crewAskedAt.front();
    EXPECT_NEAR(lost, ran, 1.5);

    // `--send status` answers within a second.
    const auto asked = std::chrono::steady_clock::now();
    std::string output;
    EXPECT_EQ(crew.Send("status", &output), 0) << output;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 1.0);
    EXPECT_NE(output.find("\"time_left\""), std::string::npos) << output;
    EXPECT_TRUE(crew.show().Running()) << crew.show().Stderr();
    crew.show().Kill();
}

// Seconds from midnight of "HH:MM:SS".
int SecondOfDay(const nlohmann::json& time) {
    int h = 0, m = 0, s = 0;
    if (!time.is_string() ||
        std::sscanf(time.get<std::string>().c_str(), "%d:%d:%d", &h, &m, &s) != 3) {
        return -1;
    }
    return h * 3600 + m * 60 + s;
}

TEST(ShowConsole, TheShowDoesWhatTheCrewSendsAndSaysWhyWhenItCannot) {
    ShowWithConsole crew;
    std::string said;
    ASSERT_TRUE(crew.Start(&said)) << said;
    std::this_thread::sleep_for(3s);
    const nlohmann::json before = crew.Status();
    ASSERT_TRUE(before.is_object());
    ASSERT_EQ(before["state"], "playing") << before;

    std::string output;
    EXPECT_EQ(crew.Send("add 5:00", &output), 0) << output;
    const nlohmann::json answer = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << output;
    EXPECT_FALSE(answer.value("said", "").empty()) << output;
    const nlohmann::json after = crew.Status();
    ASSERT_TRUE(after.is_object());
    // Five minutes more, less the seconds between the two statuses.
    const double moved = after["time_left"].get<double>() - before["time_left"].get<double>();
    EXPECT_GT(moved, 290) << before << after;
    EXPECT_LE(moved, 301) << before << after;
    EXPECT_EQ((SecondOfDay(after["break_end"]) - SecondOfDay(before["break_end"]) + 86400) % 86400,
              300)
        << before << after;

    // Refused by the show, with its reason: nothing is held.
    EXPECT_EQ(crew.Send("release", &output), 1) << output;
    EXPECT_NE(output.find("refused: "), std::string::npos) << output;
    EXPECT_NE(output.find("the clock is not held"), std::string::npos) << output;
    EXPECT_EQ(SecondOfDay(crew.Status()["break_end"]), SecondOfDay(after["break_end"]));

    // The scroller's message, checked against the show's fonts.
    const uint16_t port = static_cast<uint16_t>(std::stoi(crew.where().substr(10)));
    auto message = [&](const std::string& body) {
        return Ask(port,
                   {.method = "POST", .path = "/api/message", .body = body, .token = crew.token()});
    };
    const TestResponse set = message(R"({"text": "Gr\u00fc\u00dfe, \u043f!"})");
    EXPECT_EQ(set.code, 200) << set.body;
    EXPECT_EQ(set.json.value("said", ""),
              "the scroller says it now, 9 characters; the console's message: line 1, column 8: "
              "U+043F '\xD0\xBF' is in no font of the show; a stand-in is drawn for it")
        << set.body;
    EXPECT_EQ(message(R"({"text": "bell\u0007"})").code, 400);

    // All said on the show's standard error, with where they came from.
    const std::string log = crew.show().Stderr();
    EXPECT_NE(log.find("message (the console, from 127.0.0.1): the scroller says it now"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("add 5:00 (the console, from 127.0.0.1)"), std::string::npos) << log;
    EXPECT_NE(log.find("release (the console, from 127.0.0.1) refused"), std::string::npos) << log;
    EXPECT_TRUE(crew.show().Running()) << log;
    crew.show().Kill();
}

TEST(ShowConsole, AConsoleThatCannotStartEndsTheShowBeforeAnyWindow) {
    platform::SocketHandle taken = platform::kNoSocket;
    std::string error;
    ASSERT_TRUE(platform::OpenListeningSocket("127.0.0.1", 0, &taken, &error)) << error;
    std::string address;
    uint16_t port = 0;
    platform::LocalAddressOf(taken, &address, &port);
    TemporaryFolder folder("show-console");
    std::ofstream(folder / "short.token") << "short\n";
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {{"--control", "127.0.0.1:" + std::to_string(port)}, "is taken"},
        // An address of the documentation's own network, never this machine's.
        {{"--control", "192.0.2.1:8080"}, "is not an address of this machine"},
        {{"--control", "8080", "--control-token", folder / "short.token"}, "not a token"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {ShowUnderTest()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess show;
        ProcessOptions options;
        // No display: a show that went as far as its window would say so.
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        ASSERT_TRUE(show.Start(argv, options));
        EXPECT_EQ(show.WaitExit(20s), 2) << show.Stderr();
        const std::string said = show.Stderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(show.Stdout(), "");
    }
    platform::CloseSocket(taken);
}

}  // namespace
