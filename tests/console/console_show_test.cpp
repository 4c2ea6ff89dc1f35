// The show with its console, in its window on a display of its own: the
// hostile clients of hostile_clients.h against it while the crew follows
// it, and a console that cannot start ending the show before any window.

#include <gtest/gtest.h>

#include <fstream>

#include "console/hostile_clients.h"
#include "platform/network/network.h"
#include "support/private_display.h"
#include "support/process.h"
#include "support/temporary_folder.h"

namespace {

using namespace std::chrono_literals;

// A port nobody listens on now.
uint16_t FreePort() {
    platform::SocketHandle socket = platform::kNoSocket;
    std::string error;
    if (!platform::OpenListeningSocket("127.0.0.1", 0, &socket, &error)) return 0;
    std::string address;
    uint16_t port = 0;
    platform::LocalAddressOf(socket, &address, &port);
    platform::CloseSocket(socket);
    return port;
}

std::string ReadToken(const std::string& path) {
    std::string token;
    std::getline(std::ifstream(path), token);
    return token;
}

TEST(ShowConsole, TheCrewFollowsTheShowWhileTheNetworkAttacksIt) {
    PrivateDisplay display(1280, 720);
    ASSERT_TRUE(display.ok());
    TemporaryFolder folder("show-console");
    const uint16_t port = FreePort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    ChildProcess show;
    ProcessOptions options;
    options.setEnv = {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"};
    options.workingDirectory = INTERLUDE_SOURCE_DIR;
    ASSERT_TRUE(show.Start({ShowUnderTest(), "--window", "640x360", "--for", "30:00", "--control",
                            where, "--control-token", folder / "crew.token"},
                           options));
    // Its address comes before any window, with the token in its fragment.
    const auto start = std::chrono::steady_clock::now();
    while (show.Stdout().find("#token=") == std::string::npos &&
           std::chrono::steady_clock::now() - start < 20s) {
        std::this_thread::sleep_for(50ms);
    }
    const std::string token = ReadToken(folder / "crew.token");
    ASSERT_NE(show.Stdout().find("http://" + where + "/#token=" + token), std::string::npos)
        << show.Stdout() << show.Stderr();
    // The show's first frames.
    std::this_thread::sleep_for(5s);

    const HostileReport report = RunHostileClients(port, token);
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
    EXPECT_EQ(RunCommand({ShowUnderTest(), "--send", "status", "--to", where, "--control-token",
                          folder / "crew.token"},
                         {}, 10s, &output),
              0)
        << output;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 1.0);
    EXPECT_NE(output.find("\"time_left\""), std::string::npos) << output;

    // A command is applied by the frame and said with where it came from.
    EXPECT_EQ(RunCommand({ShowUnderTest(), "--send", "add 5:00", "--to", where, "--control-token",
                          folder / "crew.token"},
                         {}, 10s, &output),
              0)
        << output;
    const std::string said = " add 5:00 (the console, from 127.0.0.1): the break ends at ";
    const auto sent = std::chrono::steady_clock::now();
    while (show.Stderr().find(said) == std::string::npos &&
           std::chrono::steady_clock::now() - sent < 2s) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(show.Stderr().find(said), std::string::npos) << show.Stderr();
    EXPECT_TRUE(show.Running()) << show.Stderr();
    show.Kill();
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
