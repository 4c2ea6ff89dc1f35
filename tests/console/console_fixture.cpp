/*
 * Test support for the console. A FakeShow thread plays the frame loop's side of a ControlChannel:
 * about every 16 ms it takes commands, answers them and publishes a status. ConsoleUnderTest
 * builds that show before a ControlServer on a port the system picks, and it waits for the first
 * status before reporting the port. WireBytes writes a raw HTTP request, optionally signed with
 * RequestSigner. Exchange sends the request over a RawConnection and splits the reply into code,
 * headers, body and parsed JSON, and Header reads one header back from it.
 */
#include "console/console_fixture.h"

#include <algorithm>
#include <cctype>

#include "shell/console/console_token.h"

// Time left is 600 s plus the minutes added, minus the time played. For example, 30 s in after
// "add 1:00" gives 600 + 60 − 30 = 630. The other fields are fixed.
ConsoleStatus StandInStatus(double showTime, double added) {
    ConsoleStatus status;
    status.showTime = showTime;
    status.timeLeft = 600 + added - showTime;
    status.breakEnd = "21:30:00";
    status.scene = "school 8";
    status.pass = 1;
    status.passes = 2;
    status.plan = {{0, 48, 0, 48, "the opening and the announcement"},
                   {48, 432, 48, 432, "pass 1"},
                   {432, 572, 48, 188, "pass 2, cut"},
                   {572, 618, 432, 478, "the ending"}};
    return status;
}

// The thread starts Run in the constructor, and it runs until the destructor sets stop_ and joins
// it.
FakeShow::FakeShow(ControlChannel* channel) : channel_(channel), thread_([this] { Run(); }) {}

// Run checks stop_ once per pass, so the join waits up to about one 16 ms sleep.
FakeShow::~FakeShow() {
    stop_ = true;
    thread_.join();
}

// Returns a copy taken under the mutex, because Run appends to the list from its own thread.
std::vector<std::string> FakeShow::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void FakeShow::Run() {
    const auto start = std::chrono::steady_clock::now();
    double added = 0;
    ConsoleShowState state = ConsoleShowState::Playing;
    while (!stop_) {
        // Commands are handled only while taking_ is set and the show is not frozen.
        if (taking_ && !frozen_) {
            for (const ConsoleCommand& command : channel_->TakeCommands()) {
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back(command.text);
                }
                int minutes = 0;
                int seconds = 0;
                if (command.kind == ConsoleCommandKind::Message) {
                    channel_->Answer(command.id, {true, "the stand-in scrolls it"});
                } else if (std::sscanf(command.text.c_str(), "add %d:%d", &minutes, &seconds) ==
                           2) {
                    // sscanf loses the sign of a zero minute count. "add -1:00" reads minutes −1
                    // and gives −60, while "add -0:30" reads minutes 0, and text[4] == '-' catches
                    // it to give 0*60 − 30 = −30.
                    added += minutes < 0 || command.text[4] == '-' ? minutes * 60.0 - seconds
                                                                   : minutes * 60.0 + seconds;
                    channel_->Answer(command.id,
                                     {true, "the break ends " + command.text.substr(4) + " later"});
                } else if (command.text == "hold" || command.text == "release") {
                    state =
                        command.text == "hold" ? ConsoleShowState::Held : ConsoleShowState::Playing;
                    channel_->Answer(command.id, {true, command.text + " done"});
                } else {
                    channel_->Answer(command.id, {false, "the stand-in does not take that"});
                }
            }
        } else if (frozen_) {
            // Frozen, commands are drained so they do not pile up, but no answer is sent and,
            // below, no status is published.
            channel_->TakeCommands();  // taken, never answered
        }
        if (!frozen_) {
            // Publishes a fresh status each pass, with the elapsed wall time as the show time and
            // the current hold or play state.
            ConsoleStatus status = StandInStatus(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                added);
            status.state = state;
            channel_->Publish(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// The show is created first so it is already publishing when the server starts. The server binds
// port 0, and `port` is set only on success. Returns false if the server fails or no status
// arrives within 10 s.
bool ConsoleUnderTest::Start(const std::string& token) {
    show = std::make_unique<FakeShow>(&channel);
    std::string error;
    server = ControlServer::Start({"127.0.0.1", 0}, token, &channel, &error);
    if (!server) return false;
    // Its first status published, as a show's first frame does before
    // anyone can ask: on a busy machine the stand-in's thread starts late.
    const auto start = std::chrono::steady_clock::now();
    while (!channel.Latest().status) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    port = server->port();
    return true;
}

int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string WireBytes(const TestRequest& request, uint16_t port) {
    std::string bytes = request.method + " " + request.path + " HTTP/1.1\r\n";
    bytes +=
        "Host: " + (request.host.empty() ? "127.0.0.1:" + std::to_string(port) : request.host) +
        "\r\n";
    if (!request.origin.empty()) bytes += "Origin: " + request.origin + "\r\n";
    if (request.sign) {
        const RequestSignature signed_ =
            RequestSigner(request.token)
                .Sign(request.method,
                      request.signedPath.empty() ? request.path : request.signedPath,
                      request.signsOtherBody ? request.signedBody : request.body,
                      UnixNow() + request.timeOffset);
        bytes += std::string(kTimeHeader) + ": " + signed_.time + "\r\n";
        bytes += std::string(kNonceHeader) + ": " + signed_.nonce + "\r\n";
        bytes += std::string(kSignatureHeader) + ": " + signed_.signature + "\r\n";
    }
    for (const std::string& header : request.extraHeaders) bytes += header + "\r\n";
    if (!request.body.empty() || request.method == "POST") {
        bytes += "Content-Type: application/json\r\nContent-Length: " +
                 std::to_string(request.body.size()) + "\r\n";
    }
    bytes += "Connection: close\r\n\r\n" + request.body;
    return bytes;
}

TestResponse Exchange(uint16_t port, const std::string& bytes, const std::string& source,
                      std::chrono::milliseconds patience) {
    TestResponse response;
    RawConnection connection;
    if (!connection.Open(port, source) || !connection.Send(bytes)) return response;
    const std::string got = connection.ReadToEnd(patience);
    const size_t split = got.find("\r\n\r\n");
    if (got.rfind("HTTP/1.", 0) != 0 || split == std::string::npos) return response;
    response.code = std::atoi(got.c_str() + got.find(' ') + 1);
    response.headers = got.substr(0, split);
    response.body = got.substr(split + 4);
    response.json = nlohmann::json::parse(response.body, nullptr, false);
    return response;
}

TestResponse Ask(uint16_t port, const TestRequest& request, const std::string& source) {
    return Exchange(port, WireBytes(request, port), source);
}

// Searches case-insensitively for "\r\n" + name + ":", so the status line is never matched and a
// name cannot match as a prefix of a longer one. Lowering keeps lengths, so offsets carry over to
// the original text. Leading spaces are skipped, and the last header runs to the end.
// "\r\nContent-Type: application/json" gives "application/json".
std::string TestResponse::Header(const std::string& name) const {
    std::string lower = headers;
    std::string key = "\r\n" + name + ":";
    auto toLower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const size_t at = toLower(lower).find(toLower(key));
    if (at == std::string::npos) return "";
    size_t from = at + key.size();
    while (from < headers.size() && headers[from] == ' ') ++from;
    return headers.substr(from, headers.find("\r\n", from) - from);
}

// ("add", "5:00") gives {"command":"add","value":"5:00"}, and an empty value leaves the member
// out.
std::string CommandBody(const std::string& command, const std::string& value) {
    nlohmann::json body = {{"command", command}};
    if (!value.empty()) body["value"] = value;
    return body.dump();
}
