// The console in-process, for its tests and benchmarks: the server on a free
// loopback port, a stand-in for the frame loop, and requests written byte by
// byte.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "console/raw_connection.h"
#include "shell/console/control_channel.h"
#include "shell/console/control_server.h"

constexpr char kTestToken[] = "crew-token-for-the-tests-0123456789abcdef";

// A status of the size a show publishes: a 10:00 break `showTime` in, its
// end `added` seconds later, in pass 1 of 2.
ConsoleStatus StandInStatus(double showTime, double added = 0.0);

// The frame loop's stand-in: publishes a status 60 times a second and
// answers each command by a toy rule (add M:SS moves the end, hold and
// release hold, a message is taken, anything else is refused), keeping the
// texts that came.
class FakeShow {
public:
    explicit FakeShow(ControlChannel* channel);
    ~FakeShow();
    std::vector<std::string> Received() const;
    // A show that stops taking commands (and answering them).
    void SetTaking(bool taking) { taking_ = taking; }
    // A show that takes commands but stops answering and publishing.
    void SetFrozen(bool frozen) { frozen_ = frozen; }

private:
    void Run();
    ControlChannel* channel_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> taking_{true};
    std::atomic<bool> frozen_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

struct ConsoleUnderTest {
    ControlChannel channel;
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ControlServer> server;
    uint16_t port = 0;
    // Starts both; false when the server cannot start.
    bool Start(const std::string& token = kTestToken);
};

// A request to the console as a test writes it.
struct TestRequest {
    std::string method = "GET";
    std::string path = "/api/status";
    std::string body;
    std::string host;  // empty: 127.0.0.1:<port>
    std::string origin;
    bool sign = true;
    std::string token = kTestToken;
    int64_t timeOffset = 0;  // seconds added to the signature's time
    // What the signature is made over, when not the request itself.
    std::string signedPath;
    std::string signedBody;
    bool signsOtherBody = false;
    std::vector<std::string> extraHeaders;
};

struct TestResponse {
    int code = 0;  // 0: no answer
    std::string headers;
    std::string body;
    nlohmann::json json;  // the body, when it is JSON
    std::string Header(const std::string& name) const;
};

int64_t UnixNow();
// The request's bytes, signed as asked, with "Connection: close".
std::string WireBytes(const TestRequest& request, uint16_t port);
// Sends `bytes` from `source`, reads the answer to its end.
TestResponse Exchange(uint16_t port, const std::string& bytes,
                      const std::string& source = "127.0.0.1",
                      std::chrono::milliseconds patience = std::chrono::seconds(8));
TestResponse Ask(uint16_t port, const TestRequest& request,
                 const std::string& source = "127.0.0.1");
// The body of a command as the page sends it.
std::string CommandBody(const std::string& command, const std::string& value = "");
