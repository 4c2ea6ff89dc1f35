// The console's protocol, against the server in-process with a stand-in for
// the frame loop: what is signed and what is not, the request's time and
// nonce, the Host and the Origin, every limit, and each command's shape.

#include <gtest/gtest.h>

#include <future>

#include "console/console_fixture.h"

namespace {

// Each test starts a fresh console on its own free port, so nonces and queues never carry over
// between tests.
class ConsoleProtocol : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(console.Start()); }
    // The host:port the server listens at, which is what its own page would send as Origin.
    std::string Here() const { return "127.0.0.1:" + std::to_string(console.port); }
    ConsoleUnderTest console;
};

struct Case {
    const char* name;
    TestRequest request;
    int code;
    // Matched as a substring of the JSON "error", so a longer wording still passes.
    const char* error;  // in the answer's "error"; empty: none
};

TEST_F(ConsoleProtocol, EachRequestGetsItsAnswer) {
    const std::string here = Here();
    // 9000 bytes are over 8 KiB (8192) whether placed in the request line or in a header.
    const std::string big(9000, 'x');
    // Unnamed fields keep TestRequest's defaults: a GET of /api/status signed with kTestToken.
    // Times 59 seconds off pass and 61 fail, matching the window of the logic tests. A Host naming
    // another server or port gets 421 whatever its signature.
    const std::vector<Case> cases = {
        {"signed status", {}, 200, ""},
        {"unsigned", {.sign = false}, 401, "unsigned"},
        {"another token", {.token = "someone-elses-token-0123456789"}, 401, "wrong signature"},
        {"signed for another path", {.signedPath = "/api/command"}, 401, "wrong signature"},
        {"signed for another body",
         {.method = "POST",
          .path = "/api/command",
          .body = CommandBody("add", "9:00"),
          .signedBody = CommandBody("add", "1:00"),
          .signsOtherBody = true},
         401,
         "wrong signature"},
        {"a minute old", {.timeOffset = -59}, 200, ""},
        {"stale", {.timeOffset = -61}, 401, "too old"},
        {"from the future", {.timeOffset = 61}, 401, "future"},
        {"signature not base64url",
         {.sign = false,
          .extraHeaders = {"X-Interlude-Time: 1", "X-Interlude-Nonce: AAAAAAAAAAAAAAAAAAAAAA",
                           "X-Interlude-Signature: !!!"}},
         401,
         ""},
        {"nonce too short",
         {.sign = false,
          .extraHeaders = {"X-Interlude-Time: " + std::to_string(UnixNow()),
                           "X-Interlude-Nonce: AAAA", "X-Interlude-Signature: AAAA"}},
         401,
         "not well-formed"},
        {"localhost", {.host = "localhost:" + std::to_string(console.port)}, 200, ""},
        {"another name (DNS rebinding)",
         {.host = "evil.example:" + std::to_string(console.port)},
         421,
         "not"},
        {"our address, another port", {.host = "127.0.0.1:1"}, 421, ""},
        {"our address, no port", {.host = "127.0.0.1"}, 421, ""},
        {"our own page", {.origin = "http://" + here}, 200, ""},
        {"another site", {.origin = "http://evil.example"}, 403, "other sites"},
        {"an opaque origin", {.origin = "null"}, 403, ""},
        {"unknown path", {.path = "/admin"}, 404, ""},
        {"status by POST", {.method = "POST", .path = "/api/status"}, 405, "GET"},
        {"command by GET", {.path = "/api/command"}, 405, "POST"},
        {"page by DELETE", {.method = "DELETE", .path = "/"}, 405, ""},
        {"request line over 8 KiB", {.path = "/" + big}, 431, ""},
        {"headers over 8 KiB", {.extraHeaders = {"X-Fill: " + big}}, 431, ""},
        {"body over 4 KiB",
         {.method = "POST", .path = "/api/command", .body = std::string(5000, ' ')},
         413,
         ""},
        {"not JSON", {.method = "POST", .path = "/api/command", .body = "{add"}, 400, "not JSON"},
        {"JSON, not an object", {.method = "POST", .path = "/api/command", .body = "[1]"}, 400, ""},
        {"an unknown field",
         {.method = "POST", .path = "/api/command", .body = R"({"command":"hold","x":"1"})"},
         400,
         "unknown field"},
        {"a value that is a number",
         {.method = "POST", .path = "/api/command", .body = R"({"command":"add","value":5})"},
         400,
         "not a string"},
        {"no command", {.method = "POST", .path = "/api/command", .body = "{}"}, 400, "no command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestResponse response = Ask(console.port, c.request);
        EXPECT_EQ(response.code, c.code) << response.body;
        // Only rows with a non-empty error check the body; the rest check just the code.
        if (*c.error) {
            ASSERT_TRUE(response.json.is_object()) << response.body;
            EXPECT_NE(response.json.value("error", "").find(c.error), std::string::npos)
                << response.body;
        }
        // Nothing here asks a browser to let other sites in.
        EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "");
    }
    // None of these requests is a command the server accepts, so nothing reaches the frame loop.
    EXPECT_TRUE(console.show->Received().empty());
}

TEST_F(ConsoleProtocol, EachCommandHasItsShape) {
    struct CommandCase {
        std::string command;
        std::string value;
        int code;
        const char* error;
    };
    const std::vector<CommandCase> cases = {
        {"add", "1:00", 200, ""},
        {"add", "-0:30", 200, ""},
        {"hold", "", 200, ""},
        {"release", "", 200, ""},
        // The stand-in refuses these, as the show refuses what it cannot do.
        {"until", "21:30", 409, "stand-in"},
        {"for", "1:00:00", 409, "stand-in"},
        {"end", "", 409, "stand-in"},
        {"add", "", 400, "needs a value"},
        {"until", "", 400, "needs a value"},
        {"hold", "1:00", 400, "takes no value"},
        {"add", "1:00; end", 400, "takes"},
        {"add", "1:0-0", 400, "takes"},
        {"until", "-21:30", 400, "takes"},
        {"add", "1234567890:00", 400, "takes"},
        {"skip", "", 400, "unknown command"},
        {"ADD", "1:00", 400, "unknown command"},
    };
    std::vector<std::string> taken;
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.command + " " + c.value);
        const TestResponse response = Ask(
            console.port,
            {.method = "POST", .path = "/api/command", .body = CommandBody(c.command, c.value)});
        EXPECT_EQ(response.code, c.code) << response.body;
        if (c.code != 400) taken.push_back(c.value.empty() ? c.command : c.command + " " + c.value);
        if (*c.error) {
            EXPECT_NE(response.json.value("error", "").find(c.error), std::string::npos)
                << response.body;
        }
    }
    // The frame loop gets the commands of the right shape, as text, and no other.
    EXPECT_EQ(console.show->Received(), taken);
}

TEST_F(ConsoleProtocol, AMessageIsCheckedAsTheScrollersFileIs) {
    // 0xC3 opens a two-byte UTF-8 sequence, but a quote follows it, so the text is not UTF-8 at
    // that byte.
    const std::string invalidUtf8 = "{\"text\": \"caf\xC3\"}";
    struct MessageCase {
        const char* name;
        std::string body;
        int code;
        const char* error;
    };
    const std::vector<MessageCase> cases = {
        {"good text", R"({"text": "Größte Grüße an alle, bis 22 Uhr!"})", 200, ""},
        {"lines and tabs", R"({"text": "one\ntwo\tthree"})", 200, ""},
        {"a character no font has", R"({"text": "\u043f\u0440\u0438\u0432\u0435\u0442"})", 200, ""},
        {"too long", "{\"text\": \"" + std::string(4100, 'x') + "\"}", 413, "over 4 KiB"},
        {"invalid UTF-8", invalidUtf8, 400, "not UTF-8 (byte 0xC3"},
        {"a lone surrogate", R"({"text": "\ud800"})", 400, "not JSON"},
        {"a control character", R"({"text": "bell\u0007"})", 400,
         "a control character (U+0007) at line 1, column 5"},
        {"a NUL", R"({"text": "a\u0000b"})", 400, "binary"},
        {"empty", R"({"text": " \n "})", 400, "empty"},
        {"not a string", R"({"text": 5})", 400, "not a string"},
        {"another field", R"({"text": "hi", "x": "1"})", 400, "not {\"text\""},
        {"not an object", R"(["hi"])", 400, "not {\"text\""},
    };
    std::vector<std::string> taken;
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TestResponse response =
            Ask(console.port, {.method = "POST", .path = "/api/message", .body = c.body});
        EXPECT_EQ(response.code, c.code) << response.body;
        if (c.code == 200) {
            taken.push_back(nlohmann::json::parse(c.body)["text"]);
            EXPECT_EQ(response.json.value("said", ""), "the stand-in scrolls it");
        }
        if (*c.error) {
            EXPECT_NE(response.json.value("error", "").find(c.error), std::string::npos)
                << response.body;
        }
    }
    // Only the texts the show could take reach it, as they were sent.
    EXPECT_EQ(console.show->Received(), taken);
    // Messages, like commands, take only a signed POST.
    EXPECT_EQ(Ask(console.port, {.path = "/api/message"}).code, 405);
    EXPECT_EQ(
        Ask(console.port,
            {.method = "POST", .path = "/api/message", .body = R"({"text": "hi"})", .sign = false})
            .code,
        401);
}

// What the show writes of each command is its own (console_show_test).
TEST_F(ConsoleProtocol, ADoneCommandAnswersWithTheNewStatus) {
    // The default request is a signed status, taken as the baseline.
    const TestResponse before = Ask(console.port, {});
    ASSERT_EQ(before.code, 200);
    const TestResponse after =
        Ask(console.port,
            {.method = "POST", .path = "/api/command", .body = CommandBody("add", "5:00")});
    ASSERT_EQ(after.code, 200) << after.body;
    // Five minutes more, less the moment between the two requests.
    const double moved =
        after.json["time_left"].get<double>() - before.json["time_left"].get<double>();
    // "add 5:00" is 300 seconds. The bounds allow for the time that passed between the two
    // requests.
    EXPECT_GT(moved, 295);
    EXPECT_LE(moved, 301);
    EXPECT_EQ(after.json.value("said", ""), "the break ends 5:00 later");
    for (const char* field : {"clock", "break_end", "state", "show_time", "pass", "passes", "scene",
                              "plan", "server_time", "age"}) {
        EXPECT_TRUE(after.json.contains(field)) << field;
    }
    EXPECT_EQ(after.json["plan"].size(), 4u);
}

TEST_F(ConsoleProtocol, AReplayedRequestIsRefused) {
    // Someone who captured a command sends it again, byte for byte.
    const std::string captured =
        WireBytes({.method = "POST", .path = "/api/command", .body = CommandBody("add", "1:00")},
                  console.port);
    EXPECT_EQ(Exchange(console.port, captured).code, 200);
    // A second source address shows the refusal rests on the remembered nonce, not on who sends.
    const TestResponse again = Exchange(console.port, captured, "127.0.0.9");
    EXPECT_EQ(again.code, 401);
    EXPECT_NE(again.json.value("error", "").find("replayed"), std::string::npos);
    // Only the first copy reached the frame loop.
    EXPECT_EQ(console.show->Received().size(), 1u);
}

TEST_F(ConsoleProtocol, TheRefusalOfAStaleRequestTellsTheServersTime) {
    // An hour off is far outside the window. The refusal carries server_time, which a client whose
    // clock is wrong can compare against its own.
    const TestResponse response = Ask(console.port, {.timeOffset = -3600});
    ASSERT_EQ(response.code, 401);
    EXPECT_NEAR(response.json["server_time"].get<double>(), UnixNow(), 2);
}

TEST_F(ConsoleProtocol, APageIsServedWithAPolicyThatNamesItsScripts) {
    // The page itself is served without a signature.
    const TestResponse page = Ask(console.port, {.path = "/", .sign = false});
    ASSERT_EQ(page.code, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    const std::string policy = page.Header("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("script-src 'sha256-"), std::string::npos) << policy;
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    // No 'unsafe-inline' or 'unsafe-eval' anywhere; scripts are allowed only by their hashes.
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
    // Self-contained: TweetNaCl and our script inline, nothing fetched.
    EXPECT_NE(page.body.find("nacl.sign.detached"), std::string::npos);
    // No src= or href= in the page, so the browser loads nothing beyond the page itself.
    EXPECT_EQ(page.body.find("src="), std::string::npos);
    EXPECT_EQ(page.body.find("href="), std::string::npos);
}

TEST_F(ConsoleProtocol, AShowThatTakesNoCommandChangesNothing) {
    // The show stops taking commands, so each submitted command waits in the queue.
    console.show->SetTaking(false);
    // The queue holds 16; the 17th is refused at once.
    std::vector<std::future<TestResponse>> waiting;
    // Sixteen concurrent commands fill the queue of 16. Each blocks until the server gives up on
    // it.
    for (int i = 0; i < 16; ++i) {
        waiting.push_back(std::async(std::launch::async, [&, i] {
            return Ask(console.port, {.method = "POST",
                                      .path = "/api/command",
                                      .body = CommandBody("add", std::to_string(i) + ":00")});
        }));
    }
    // The pause lets all 16 be queued before the 17th arrives, so it finds the queue full.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const TestResponse full =
        Ask(console.port, {.method = "POST", .path = "/api/command", .body = CommandBody("hold")});
    EXPECT_EQ(full.code, 503);
    EXPECT_NE(full.json.value("error", "").find("too many commands"), std::string::npos);
    // Each waiting command ends with 503 "nothing changed": it was withdrawn from the queue, not
    // left for later.
    for (auto& answer : waiting) {
        const TestResponse response = answer.get();
        EXPECT_EQ(response.code, 503);
        EXPECT_NE(response.json.value("error", "").find("nothing changed"), std::string::npos);
    }
    // Withdrawn: a show that comes back never sees them.
    console.show->SetTaking(true);
    // At 60 frames a second, 100 ms is several frames. A show taking commands again would have
    // seen any command still queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(console.show->Received().empty());
}

TEST_F(ConsoleProtocol, AFrozenShowIsToldAndNoAnswerWaitsForEver) {
    // A frozen show still takes commands, but it never answers them or publishes.
    console.show->SetFrozen(true);
    const auto start = std::chrono::steady_clock::now();
    const TestResponse response =
        Ask(console.port, {.method = "POST", .path = "/api/command", .body = CommandBody("hold")});
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(response.code, 503);
    EXPECT_NE(response.json.value("error", "").find("has not answered"), std::string::npos);
    // The server stops waiting for an answer on its own, well within 6 seconds.
    EXPECT_LT(waited, 6.0);
    // The status says how old it is.
    const TestResponse status = Ask(console.port, {});
    ASSERT_EQ(status.code, 200);
    // With nothing published since the freeze, the status reports an age over 3 seconds.
    EXPECT_GT(status.json["age"].get<double>(), 3.0);
}

}  // namespace
