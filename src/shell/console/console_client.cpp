/*
 * Runs one console request from the command line and turns the outcome into an exit code. It first
 * checks the command's shape and reads the token, failing with 2 on either. A detached thread then
 * signs and sends the request with cpp-httplib, retrying once at the show's clock when the show
 * calls the time too old or in the future. The main thread waits at most kClientPatience and gives
 * 0 with the status printed, or 1 for silence, no connection or a refusal.
 */
#include "shell/console/console_client.h"

#include <httplib.h>

#include <cstdio>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell/console/console_json.h"
#include "shell/console/console_token.h"

namespace {

// Wall-clock seconds since the Unix epoch, the form RequestSignature.time carries.
int64_t UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Reply {
    int code = 0;  // 0: no answer
    std::string body;
    std::string failure;  // why there is no answer
};

Reply Exchange(const ConsoleAddress& to, const RequestSigner& signer, const std::string& method,
               const std::string& path, const std::string& body, int64_t time) {
    // Each exchange builds its own client, so the retry in Ask opens a connection of its own.
    httplib::Client client(to.address, to.port);
    const auto patience = static_cast<time_t>(kClientPatience.count());
    client.set_connection_timeout(patience, 0);
    // A second past our patience: a show that took the request and says
    // nothing is told by that ("no answer within 5 s"), not by the read
    // giving up first, as it does under Wine.
    client.set_read_timeout(patience + 1, 0);
    client.set_write_timeout(patience, 0);
    // Sign draws a fresh nonce each call, so a retry differs in its nonce as well as its time.
    const RequestSignature signed_ = signer.Sign(method, path, body, time);
    const httplib::Headers headers = {{kTimeHeader, signed_.time},
                                      {kNonceHeader, signed_.nonce},
                                      {kSignatureHeader, signed_.signature}};
    // Any method other than GET goes as a POST with a JSON body. A GET sends no body, yet the
    // empty body is still part of the signed text.
    const httplib::Result result = method == "GET"
                                       ? client.Get(path, headers)
                                       : client.Post(path, headers, body, "application/json");
    Reply reply;
    if (!result) {
        // The three failures a user can act on get plain words; every other error keeps the
        // library's text.
        switch (result.error()) {
            case httplib::Error::Connection:
                reply.failure = "nothing listens there";
                break;
            case httplib::Error::ConnectionTimeout:
                reply.failure = "no connection";
                break;
            case httplib::Error::Read:
                reply.failure = "the connection ended without an answer";
                break;
            default:
                reply.failure = httplib::to_string(result.error());
        }
        return reply;
    }
    reply.code = result->status;
    reply.body = result->body;
    return reply;
}

// The request, once more with the show's time when the show says ours is off.
Reply Ask(const ConsoleAddress& to, const std::string& token, const std::string& method,
          const std::string& path, const std::string& body) {
    const RequestSigner signer(token);
    Reply reply = Exchange(to, signer, method, path, body, UnixSeconds());
    // Only a 401 can be a complaint about the clock; any other code, and no answer (code 0), comes
    // back as it is.
    if (reply.code != 401) return reply;
    const nlohmann::json json = nlohmann::json::parse(reply.body, nullptr, false);
    const std::string error = json.is_object() ? json.value("error", "") : "";
    // The retry needs an object with a numeric server_time and an error containing "too old" or
    // "future"; any other 401 comes back unchanged.
    if (!json.is_object() || !json.contains("server_time") || !json["server_time"].is_number() ||
        (error.find("too old") == std::string::npos && error.find("future") == std::string::npos)) {
        return reply;
    }
    // Only one retry: a second 401 is returned as it is. Both exchanges together still share the
    // caller's single kClientPatience wait.
    return Exchange(to, signer, method, path, body, json["server_time"].get<int64_t>());
}

}  // namespace

int RunConsoleClient(const std::string& command, const ConsoleAddress& to,
                     const std::string& tokenFile) {
    std::string body;
    std::string why;
    const bool status = command == "status";
    // status needs no body. Every other command is checked before the token file is read, so a
    // mistyped command fails with 2 without touching it.
    if (!status && !CommandBodyOfText(command, &body, &why)) {
        std::fprintf(stderr, "interlude: --send '%s': %s\n", command.c_str(), why.c_str());
        return 2;
    }
    std::string token;
    if (!ReadTokenFile(tokenFile, &token, &why)) {
        std::fprintf(stderr, "interlude: --control-token %s\n", why.c_str());
        return 2;
    }
    // The exchange runs apart, so that no way of being slow keeps us past
    // our patience; what is left of it ends with the process.
    auto reply = std::make_shared<std::promise<Reply>>();
    std::future<Reply> answer = reply->get_future();
    // The lambda captures by copy, so the thread holds its own address, token and body once the
    // caller is gone.
    std::thread([=] {
        reply->set_value(
            Ask(to, token, status ? "GET" : "POST", status ? "/api/status" : "/api/command", body));
    }).detach();
    const std::string where = to.address + ":" + std::to_string(to.port);
    // This one wait covers connecting, both exchanges in Ask and reading the answer.
    if (answer.wait_for(kClientPatience) != std::future_status::ready) {
        std::fprintf(stderr, "interlude: %s: no answer within %d s\n", where.c_str(),
                     static_cast<int>(kClientPatience.count()));
        return 1;
    }
    const Reply got = answer.get();
    // Code 0 is a transport failure, reported with the phrase Exchange chose.
    if (got.code == 0) {
        std::fprintf(stderr, "interlude: %s: no answer (%s)\n", where.c_str(), got.failure.c_str());
        return 1;
    }
    const nlohmann::json json = nlohmann::json::parse(got.body, nullptr, false);
    // Success needs both a 200 and a JSON object; a 200 with any other body is reported as a
    // refusal with the generic reason.
    if (got.code == 200 && json.is_object()) {
        std::printf("%s\n", json.dump(2).c_str());
        return 0;
    }
    // The refusal's reason is the error string only when the body is a console-shaped object;
    // otherwise it is the fixed phrase, still printed with the HTTP code.
    const std::string reason =
        json.is_object() && json.contains("error") && json["error"].is_string()
            ? json["error"].get<std::string>()
            : "an answer that is not the console's";
    std::fprintf(stderr, "interlude: %s refused: %s (%d)\n", where.c_str(), reason.c_str(),
                 got.code);
    return 1;
}
