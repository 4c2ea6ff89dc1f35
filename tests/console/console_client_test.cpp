// `interlude --send`: what it prints and the code it exits with, against
// the console in-process.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "console/console_fixture.h"
#include "platform/network/network.h"
#include "shell/console/console_client.h"
#include "support/temporary_folder.h"

namespace {

// Starts the console in-process and writes two token files: the crew's token and a well-formed one
// that the console does not accept.
class ConsoleClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console.Start());
        std::ofstream(crewToken) << kTestToken << "\n";
        std::ofstream(otherToken) << "someone-elses-token-0123456789\n";
    }
    // The client's exit code, and what it printed.
    int Send(const std::string& command, const std::string& tokenFile, uint16_t port = 0) {
        // Both streams are captured around the client run so that each Send sees only its own
        // output. A port of 0 means the console's port.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code =
            RunConsoleClient(command, {"127.0.0.1", port ? port : console.port}, tokenFile);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }
    ConsoleUnderTest console;
    TemporaryFolder folder{"console-client"};
    std::string crewToken = folder / "crew.token";
    std::string otherToken = folder / "other.token";
    std::string out;
    std::string err;
};

// "status" prints the status as JSON, and "add 5:00" prints the show's answer under "said". Both
// exit with 0.
TEST_F(ConsoleClient, PrintsTheStatusAndExitsWithZero) {
    EXPECT_EQ(Send("status", crewToken), 0) << err;
    const nlohmann::json status = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(status.is_object()) << out;
    EXPECT_EQ(status["state"], "playing");
    EXPECT_EQ(Send("add 5:00", crewToken), 0) << err;
    EXPECT_NE(out.find("\"said\": \"the break ends 5:00 later\""), std::string::npos) << out;
    EXPECT_EQ(console.show->Received(), std::vector<std::string>{"add 5:00"});
}

// A refusal from the show (409) and a bad signature both exit with 1, write to stderr only and
// leave stdout empty.
TEST_F(ConsoleClient, ARefusalIsSaidAndExitsWithOne) {
    EXPECT_EQ(Send("end", crewToken), 1);
    EXPECT_NE(err.find("refused: the stand-in does not take that (409)"), std::string::npos) << err;
    EXPECT_EQ(Send("status", otherToken), 1);
    EXPECT_NE(err.find("wrong signature"), std::string::npos) << err;
    EXPECT_TRUE(out.empty());
}

// Exit code 2 covers an unknown command, "hold" given an argument, a missing token file and a
// token too short to be one. None of these reaches the show.
TEST_F(ConsoleClient, ACommandOrTokenItCannotUseExitsWithTwo) {
    EXPECT_EQ(Send("skip 5:00", crewToken), 2);
    EXPECT_NE(err.find("unknown command"), std::string::npos) << err;
    EXPECT_EQ(Send("hold 5:00", crewToken), 2);
    EXPECT_EQ(Send("status", folder / "missing.token"), 2);
    std::ofstream(folder / "short.token") << "short\n";
    EXPECT_EQ(Send("status", folder / "short.token"), 2);
    EXPECT_NE(err.find("not a token"), std::string::npos) << err;
    EXPECT_TRUE(console.show->Received().empty());
}

// The first socket only finds a free port and is closed at once, so the connection is refused
// straight away. The second stays listening without being served, so the client has to wait out
// its five seconds. The bounds allow for scheduling slack.
TEST_F(ConsoleClient, NoAnswerExitsWithOneWithinItsPatience) {
    // Nothing listens: at once.
    platform::SocketHandle socket = platform::kNoSocket;
    std::string error;
    ASSERT_TRUE(platform::OpenListeningSocket("127.0.0.1", 0, &socket, &error)) << error;
    std::string address;
    uint16_t port = 0;
    ASSERT_TRUE(platform::LocalAddressOf(socket, &address, &port));
    platform::CloseSocket(socket);
    EXPECT_EQ(Send("status", crewToken, port), 1);
    EXPECT_NE(err.find("no answer"), std::string::npos) << err;

    // Something listens and never answers: after five seconds.
    ASSERT_TRUE(platform::OpenListeningSocket("127.0.0.1", 0, &socket, &error)) << error;
    ASSERT_TRUE(platform::LocalAddressOf(socket, &address, &port));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send("status", crewToken, port), 1);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    platform::CloseSocket(socket);
    EXPECT_NE(err.find("no answer within 5 s"), std::string::npos) << err;
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 6.5);
}

}  // namespace
