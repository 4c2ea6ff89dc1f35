// The console's parts that need no server: the token and its file, the
// signatures, the checks of a request, and the channel to the frame loop.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/system/file_bytes.h"
#include "shell/console/console_token.h"
#include "shell/console/control_channel.h"
#include "shell/console/control_server.h"
#include "shell/console/request_guard.h"
#include "support/temporary_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Each row pairs a token with whether ValidToken must accept it. The row comments give the length
// rule by bits: a base64url character carries 6 bits and a hexadecimal digit 4. So 22 base64url
// characters give 132 bits and pass, 21 give 126 and fail. 32 hexadecimal digits give exactly 128
// and pass, 31 give 124 and fail. A 32-character string with one non-hexadecimal letter is judged
// as base64url: 192 bits.
TEST(ConsoleToken, OnlyTokensOfAtLeast128BitsAreTaken) {
    struct Case {
        std::string token;
        bool valid;
    };
    const std::vector<Case> cases = {
        {NewToken(), true},
        {std::string(22, 'a') + "Z", true},  // 22+ of base64url
        {"Ab-_0123456789Ab-_0123", true},
        {"Ab-_0123456789Ab-_012", false},            // 21: 126 bits
        {"0123456789abcdef0123456789abcdef", true},  // 32 hexadecimal digits
        {"0123456789abcdef0123456789abcde", false},  // 31 of them, only 124 bits
        {"0123456789abcdef0123456789abcdeX", true},  // not all hexadecimal: base64url
        {"", false},
        {"has a space in it, and it is long enough", false},
        {"plus+slash/are+not+base64url+here", false},
        {std::string(257, 'a'), false},
    };
    for (const Case& c : cases) {
        std::string why;
        // The streamed token and reason name the failing row, since one loop checks every case.
        EXPECT_EQ(ValidToken(c.token, &why), c.valid) << c.token << ": " << why;
        // The reason must be filled exactly when the token is refused, and left empty when it is
        // accepted.
        EXPECT_EQ(why.empty(), c.valid);
    }
    // 43 base64url characters are 258 bits, well over the 128-bit floor the table above sets.
    EXPECT_EQ(NewToken().size(), 43u);
    // Two calls must differ; a generator returning a constant would pass the length check but fail
    // here.
    EXPECT_NE(NewToken(), NewToken());
}

TEST(ConsoleToken, AMissingFileIsMadeForItsOwnerAloneAndNeverReplaced) {
    TemporaryFolder folder("console-token");
    const std::string path = folder / "crew.token";
    std::string token;
    std::string error;
    bool created = false;
    // The first load of a missing path must create the file and report it through `created`.
    ASSERT_TRUE(LoadOrCreateToken(path, &token, &created, &error)) << error;
    EXPECT_TRUE(created);
#ifndef _WIN32
    // On POSIX the permission bits, masked with 0777, must be exactly 0600: read and write for the
    // owner and nothing for group or others.
    struct stat info = {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    std::string again;
    // A second load must read the file it made, not make a new one: `created` is false and the
    // token is unchanged.
    ASSERT_TRUE(LoadOrCreateToken(path, &again, &created, &error)) << error;
    EXPECT_FALSE(created);
    EXPECT_EQ(again, token);

    // A file of the crew's own: its first line, a Windows line end or not.
    const std::string own = folder / "own.token";
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before it is read. Binary mode keeps the "\r\n", and only the first line, without
    // its "\r", must come back as the token.
    std::ofstream(own, std::ios::binary) << "0123456789abcdef0123456789abcdef\r\nsecond line\n";
    ASSERT_TRUE(ReadTokenFile(own, &token, &error)) << error;
    EXPECT_EQ(token, "0123456789abcdef0123456789abcdef");

    // The bad contents are too short, empty, and a good token behind an empty first line. An
    // existing file that is no token is refused with "not a token", never overwritten.
    for (const char* bad : {"short", "", "\n0123456789abcdef0123456789abcdef"}) {
        // Each write truncates the file, so each case sees only its own content.
        std::ofstream(own, std::ios::binary) << bad;
        EXPECT_FALSE(LoadOrCreateToken(own, &token, &created, &error)) << bad;
        EXPECT_NE(error.find("not a token"), std::string::npos) << error;
    }
    // ReadTokenFile only reads: a missing file is a failure, not a reason to create one.
    EXPECT_FALSE(ReadTokenFile(folder / "missing.token", &token, &error));
    // A folder at the path cannot be read or made into a token file.
    EXPECT_FALSE(LoadOrCreateToken(folder.path(), &token, &created, &error));
}

TEST(ConsoleToken, ASignatureHoldsForItsRequestAndItsTokenOnly) {
    const std::string token = NewToken();
    const RequestSigner signer(token);
    const SignatureCheck check(token);
    // The fixed time 1700000000 must come back as its decimal text in the signature's time.
    const RequestSignature signed_ = signer.Sign("POST", "/api/command", "{}", 1700000000);
    EXPECT_EQ(signed_.time, "1700000000");
    EXPECT_TRUE(WellFormedNonce(signed_.nonce));
    // The signature covers method, path, body, time, nonce and token together. Each check below
    // changes one of them and must break verification; even "{ }" against "{}" counts as another
    // body.
    EXPECT_TRUE(check.Verify("POST", "/api/command", signed_, "{}"));
    EXPECT_FALSE(check.Verify("GET", "/api/command", signed_, "{}"));
    EXPECT_FALSE(check.Verify("POST", "/api/status", signed_, "{}"));
    EXPECT_FALSE(check.Verify("POST", "/api/command", signed_, "{ }"));
    RequestSignature moved = signed_;
    moved.time = "1700000001";
    EXPECT_FALSE(check.Verify("POST", "/api/command", moved, "{}"));
    moved = signed_;
    // The first nonce character is swapped for one it surely is not: 'B' if it was 'A', else 'A'.
    moved.nonce[0] = moved.nonce[0] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(check.Verify("POST", "/api/command", moved, "{}"));
    EXPECT_FALSE(SignatureCheck(NewToken()).Verify("POST", "/api/command", signed_, "{}"));
    moved = signed_;
    moved.signature.pop_back();
    EXPECT_FALSE(check.Verify("POST", "/api/command", moved, "{}"));
    // Two signatures of one request differ by their nonces.
    EXPECT_NE(signer.Sign("GET", "/", "", 1).nonce, signer.Sign("GET", "/", "", 1).nonce);
}

TEST(ConsoleRequest, TheConsolesAddressIsReadOrRefused) {
    struct Case {
        const char* text;
        bool valid;
        const char* address;
        uint16_t port;
    };
    const Case cases[] = {
        {"8080", true, "127.0.0.1", 8080},
        {"0.0.0.0:8080", true, "0.0.0.0", 8080},
        {"192.168.1.10:1", true, "192.168.1.10", 1},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"0", false, "", 0},
        {"65536", false, "", 0},
        {"localhost:8080", false, "", 0},
        {"192.168.1:8080", false, "", 0},
        {"192.168.01.1:8080", false, "", 0},
        {"256.1.1.1:8080", false, "", 0},
        {":8080", false, "", 0},
        {"8080:", false, "", 0},
        {"-80", false, "", 0},
        {"[::1]:8080", false, "", 0},
    };
    for (const Case& c : cases) {
        ConsoleAddress where;
        std::string why;
        EXPECT_EQ(ParseConsoleAddress(c.text, &where, &why), c.valid) << c.text;
        // Address and port are compared only on success; what `where` holds after a refusal is not
        // part of the contract.
        if (c.valid) {
            EXPECT_EQ(where.address, c.address);
            EXPECT_EQ(where.port, c.port);
        }
    }
}

TEST(ConsoleRequest, TheHostMustNameThisServer) {
    const std::vector<std::string> machine = {"Beam-PC", "Beam-PC.local"};
    struct Case {
        const char* host;
        uint16_t port;
        bool allowed;
    };
    const Case cases[] = {
        {"192.168.1.10:8080", 8080, true},
        {"localhost:8080", 8080, true},
        {"LOCALHOST:8080", 8080, true},
        {"beam-pc:8080", 8080, true},
        {"beam-pc.local:8080", 8080, true},
        {"192.168.1.10", 80, true},
        {"192.168.1.10", 8080, false},
        {"192.168.1.10:80", 8080, false},
        {"192.168.1.11:8080", 8080, false},
        {"evil.example:8080", 8080, false},
        {"beam-pc.evil.example:8080", 8080, false},
        {"", 8080, false},
        {":8080", 8080, false},
        {"192.168.1.10:8080:8080", 8080, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostAllowed(c.host, "192.168.1.10", c.port, machine), c.allowed) << c.host;
    }
    // The Origin must be the http form of the Host, ignoring case. https, another site and the
    // opaque "null" origin are refused.
    EXPECT_TRUE(OriginAllowed("http://192.168.1.10:8080", "192.168.1.10:8080"));
    EXPECT_TRUE(OriginAllowed("HTTP://Beam-PC:8080", "beam-pc:8080"));
    EXPECT_FALSE(OriginAllowed("https://192.168.1.10:8080", "192.168.1.10:8080"));
    EXPECT_FALSE(OriginAllowed("http://evil.example", "192.168.1.10:8080"));
    EXPECT_FALSE(OriginAllowed("null", "192.168.1.10:8080"));
}

TEST(ConsoleRequest, ATimeCountsWithinAMinuteAndANonceOnce) {
    int64_t time = 0;
    EXPECT_TRUE(ParseRequestTime("1700000000", &time));
    EXPECT_EQ(time, 1700000000);
    // Only plain decimal digits are a time: sign, fraction, exponent and hexadecimal are refused.
    // 13 digits are refused too.
    for (const char* bad : {"", "-5", "1.5", "1e9", "0x10", "1234567890123"}) {
        EXPECT_FALSE(ParseRequestTime(bad, &time)) << bad;
    }
    // The first argument is the request's time, the second the server's now. 60 seconds either way
    // counts, 61 does not: a request 61 seconds old is Stale, and one 61 seconds ahead is Future.
    EXPECT_EQ(CheckRequestTime(1000, 1060), TimeVerdict::InWindow);
    EXPECT_EQ(CheckRequestTime(1000, 1061), TimeVerdict::Stale);
    EXPECT_EQ(CheckRequestTime(1060, 1000), TimeVerdict::InWindow);
    EXPECT_EQ(CheckRequestTime(1061, 1000), TimeVerdict::Future);

    // The memory holds three nonces. Admit takes the nonce, its request's time and the server's
    // now.
    NonceMemory nonces(3);
    EXPECT_EQ(nonces.Admit("a", 1000, 1000), NonceMemory::Verdict::New);
    EXPECT_EQ(nonces.Admit("a", 1000, 1030), NonceMemory::Verdict::Replayed);
    EXPECT_EQ(nonces.Admit("a", 1000, 1060), NonceMemory::Verdict::Replayed);
    EXPECT_EQ(nonces.Admit("b", 1001, 1001), NonceMemory::Verdict::New);
    // "c" claims 1059 at now 1002, 57 seconds ahead, which is still inside the window.
    EXPECT_EQ(nonces.Admit("c", 1059, 1002), NonceMemory::Verdict::New);
    // Full of nonces whose requests still count: refused, none forgotten.
    EXPECT_EQ(nonces.Admit("d", 1002, 1002), NonceMemory::Verdict::Full);
    EXPECT_EQ(nonces.size(), 3u);
    // Once "a" and "b" are out of the window, their places are free again.
    EXPECT_EQ(nonces.Admit("d", 1062, 1062), NonceMemory::Verdict::New);
    EXPECT_EQ(nonces.size(), 2u);
    // "c" is still remembered at 1100, 41 seconds after its time, so a resend is a replay.
    EXPECT_EQ(nonces.Admit("c", 1059, 1100), NonceMemory::Verdict::Replayed);
}

TEST(ConsoleRequest, EachPathTakesOneMethod) {
    // Each path routes under one method only. The wrong method is refused with 405 and `allow`
    // naming the right one, even HEAD on the page. A trailing slash or an unknown path gets 404.
    EXPECT_EQ(RouteOf("/", "GET").route, ConsoleRoute::Page);
    EXPECT_EQ(RouteOf("/api/status", "GET").route, ConsoleRoute::Status);
    EXPECT_EQ(RouteOf("/api/command", "POST").route, ConsoleRoute::Command);
    EXPECT_EQ(RouteOf("/api/message", "POST").route, ConsoleRoute::Message);
    EXPECT_EQ(RouteOf("/api/command", "GET").refusal, 405);
    EXPECT_STREQ(RouteOf("/api/command", "GET").allow, "POST");
    EXPECT_EQ(RouteOf("/", "HEAD").refusal, 405);
    EXPECT_EQ(RouteOf("/api/status/", "GET").refusal, 404);
    EXPECT_EQ(RouteOf("/index.html", "GET").refusal, 404);
}

TEST(ControlChannel, CommandsAreBoundedWithdrawableAndAnsweredWithTheStatus) {
    // With room for two queued commands, a third Submit is refused while both wait.
    ControlChannel channel(2);
    const auto first = channel.Submit("add 1:00", "127.0.0.1");
    const auto second = channel.Submit("hold", "127.0.0.2");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(channel.Submit("end", "127.0.0.3"));
    // Withdraw succeeds only once, and only while the command is still queued.
    EXPECT_TRUE(channel.Withdraw(*second));
    EXPECT_FALSE(channel.Withdraw(*second));

    // TakeCommands hands over only what is still queued; the withdrawn "hold" is gone.
    const std::vector<ConsoleCommand> taken = channel.TakeCommands();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, "add 1:00");
    EXPECT_EQ(taken[0].from, "127.0.0.1");
    EXPECT_FALSE(channel.Withdraw(*first));  // the frame loop has it

    // An answer reaches the console with the status that follows from it.
    channel.Answer(taken[0].id, {true, "moved"});
    EXPECT_TRUE(channel.WaitForAnswers(std::chrono::milliseconds(1)).empty());
    EXPECT_FALSE(channel.Latest().status);
    ConsoleStatus status;
    status.timeLeft = 42;
    // Publishing releases the answer together with the status that follows it.
    channel.Publish(status);
    const auto answers = channel.WaitForAnswers(std::chrono::milliseconds(1));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, taken[0].id);
    EXPECT_EQ(answers[0].second.said, "moved");
    ASSERT_TRUE(channel.Latest().status);
    EXPECT_EQ(channel.Latest().status->timeLeft, 42);
}

}  // namespace
