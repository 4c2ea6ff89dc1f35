/*
 * Runs the crew's console as a libmicrohttpd daemon polling on its own thread, plus a watcher
 * thread. Each request passes through HandleRequest several times: first with its headers, when
 * Examine refuses what cannot be served; then with body chunks; then once more, when
 * CheckSignature runs. After that it answers with the status, or submits a command to the
 * ControlChannel and suspends the connection. The watcher (State::Watch) collects the frame loop's
 * answers or gives up after the deadlines, and Settle writes the answer into the Request and
 * resumes its connection. `waiting` and each Request's answer fields are shared by both threads
 * under State::mutex.
 */
#include "shell/console/control_server.h"

#include <microhttpd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "platform/network/network.h"
#include "shell/console/connection_watch.h"
#include "shell/console/console_json.h"
#include "shell/console/console_page.h"
#include "shell/console/console_token.h"
#include "shell/console/request_guard.h"

namespace {

using Clock = std::chrono::steady_clock;

// Per connection, the server's memory for reading a request (its line, its
// headers and its body) and for its answer's headers. Requests beyond it
// are refused by the server itself; those within it but over
// kMaxHeaderBytes by us.
constexpr size_t kConnectionMemory = 32 * 1024;

// Wall-clock seconds, for signed request times and the JSON answers; waits and ages use the steady
// Clock instead.
int64_t UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One request, from its headers to its answer.
struct Request {
    // Stays None when Examine refused the headers; HandleRequest then adds nothing to the refusal
    // already queued.
    ConsoleRoute route = ConsoleRoute::None;
    std::string from;  // the client's address
    std::string body;
    // Once set it stays set, and later chunks are still consumed but not kept.
    bool bodyTooLarge = false;
    // Set only after CheckSignature passes; RequestDone receives it when the request ends.
    bool signedRequest = false;
    // A command handed to the frame loop: its number and text while it waits.
    uint64_t command = 0;
    // Set (under the server's lock) when the wait is over.
    bool answered = false;
    // Written by Settle before it resumes the connection; HandleRequest sends them on its next
    // call.
    int answerCode = 0;
    std::string answerBody;
};

// A command waiting for the frame loop.
struct Waiting {
    // The Request is made in HandleRequest's first call and deleted in RequestEnded, which first
    // erases this entry, so the pointer is valid while listed.
    MHD_Connection* connection;
    Request* request;
    // Steady time of the Submit; both deadlines in Watch are measured from it.
    Clock::time_point submitted;
    bool taken = false;  // the frame loop has it: it can no longer be withdrawn
};

}  // namespace

// Shared by the daemon's callbacks and the watcher through the `raw` pointer given to both, so it
// must outlive the daemon; the destructor stops the daemon before State is destroyed.
struct ControlServer::State {
    // Holds the bound port, which differs from the requested one when port 0 was given.
    ConsoleAddress where;
    SignatureCheck signatures;
    ControlChannel* channel;
    ConsolePage page;
    std::vector<std::string> machineNames;
    MHD_Daemon* daemon = nullptr;
    MHD_Response* pageResponse = nullptr;
    // Constructed with three quarters of kMaxConnections, 512 * 3 / 4 = 384.
    ConnectionWatch watch{kMaxConnections * 3 / 4};
    // Only the server's polling thread touches the nonces.
    NonceMemory nonces;
    std::mutex mutex;
    std::map<uint64_t, Waiting> waiting;  // under `mutex`
    // Set by the destructor; the watcher checks it between rounds, each waiting up to 100 ms for
    // answers.
    std::atomic<bool> stopping{false};
    std::thread watcher;

    State(const ConsoleAddress& where, const std::string& token, ControlChannel* channel)
        : where(where), signatures(token), channel(channel), page(MakeConsolePage()) {}

    void Watch();
    void Settle(Waiting* entry, uint64_t id, const ConsoleAnswer* answer, Clock::time_point now);
};

namespace {

// Added to every answer: the JSON ones here and the page response in Start.
void AddCommonHeaders(MHD_Response* response) {
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
}

MHD_Result Answer(MHD_Connection* connection, unsigned code, const std::string& json,
                  const char* allow = "") {
    // MUST_COPY gives the response its own copy, so `json` may go away as soon as this returns.
    MHD_Response* response = MHD_create_response_from_buffer(
        json.size(), const_cast<char*>(json.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    AddCommonHeaders(response);
    MHD_add_response_header(response, "Content-Type", "application/json; charset=utf-8");
    // An empty `allow` adds no Allow header; only the 405 refusal passes one.
    if (*allow) MHD_add_response_header(response, "Allow", allow);
    const MHD_Result queued = MHD_queue_response(connection, code, response);
    // Drops only this function's reference; the queued response lives until it is sent.
    MHD_destroy_response(response);
    return queued;
}

MHD_Result Refuse(MHD_Connection* connection, unsigned code, const std::string& reason,
                  const char* allow = "") {
    return Answer(connection, code, ErrorJson(reason, UnixSeconds()), allow);
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

bool HasHeader(MHD_Connection* connection, const char* name) {
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name) != nullptr;
}

MHD_Result CountBytes(void* total, MHD_ValueKind, const char* key, const char* value) {
    *static_cast<size_t*>(total) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
    return MHD_YES;
}

// The request line and headers as they came, near enough: each header's
// name, value, ": " and line end.
size_t HeaderBytes(MHD_Connection* connection, const char* url, const char* method,
                   const char* version) {
    // The request line: its three parts, two spaces and the line end.
    size_t total = std::strlen(url) + std::strlen(method) + std::strlen(version) + 4;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, CountBytes, &total);
    // Query arguments are counted as well, each with the same four bytes.
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CountBytes, &total);
    return total;
}

platform::SocketHandle SocketOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    // kNoSocket when the server gives no descriptor.
    return info ? static_cast<platform::SocketHandle>(info->connect_fd) : platform::kNoSocket;
}

std::string ClientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // Empty when the server gives no client address.
    return info ? platform::AddressText(info->client_addr) : "";
}

// The first look, once the headers are in: what a request cannot be,
// whatever its body. Zero, or the code of the refusal queued.
unsigned Examine(ControlServer::State& server, MHD_Connection* connection, Request* request,
                 const char* url, const char* method, const char* version) {
    // Checks run in this order and each queues its refusal and returns at once: size, route, Host,
    // Origin, declared length.
    if (HeaderBytes(connection, url, method, version) > kMaxHeaderBytes) {
        Refuse(connection, 431, "the request line and headers are over 8 KiB");
        return 431;
    }
    const RouteVerdict route = RouteOf(url, method);
    if (route.refusal == 404) {
        Refuse(connection, 404, "no such page");
        return 404;
    }
    if (route.refusal == 405) {
        // For example, GET /api/command gives "this takes POST" with Allow: POST.
        Refuse(connection, 405, std::string("this takes ") + route.allow, route.allow);
        return 405;
    }
    std::string local;
    const std::string host = Header(connection, "Host");
    // The Host must name the address this connection arrived on, localhost or one of the machine's
    // names, with the bound port; failing to read the local address refuses too.
    if (!platform::LocalAddressOf(SocketOf(connection), &local) ||
        !HostAllowed(host, local, server.where.port, server.machineNames)) {
        // Only the first 80 characters of the Host go into the message.
        Refuse(connection, 421, "this server is not '" + host.substr(0, 80) + "'");
        return 421;
    }
    // Requests without an Origin pass; one that carries it must name this same host.
    if (HasHeader(connection, "Origin") && !OriginAllowed(Header(connection, "Origin"), host)) {
        Refuse(connection, 403, "requests from other sites are refused");
        return 403;
    }
    // The server has checked that a length is a number.
    const std::string length = Header(connection, "Content-Length");
    // More than five digits is refused without parsing; otherwise the number must not pass
    // kMaxBodyBytes. A missing length passes here, and the body is limited as it is read.
    if (length.size() > 5 || (!length.empty() && std::atol(length.c_str()) > long{kMaxBodyBytes})) {
        Refuse(connection, 413, "the body is over 4 KiB");
        return 413;
    }
    // Set only when every check passes, so a route still None later means a refusal was queued.
    request->route = route.route;
    request->from = ClientAddress(connection);
    return 0;
}

// The signature, the request's time and its nonce. Zero, or the code of the
// refusal queued.
unsigned CheckSignature(ControlServer::State& server, MHD_Connection* connection, const char* url,
                        const char* method, const Request& request) {
    // The three signature headers, each empty when absent.
    RequestSignature signed_{Header(connection, kTimeHeader), Header(connection, kNonceHeader),
                             Header(connection, kSignatureHeader)};
    if (signed_.time.empty() || signed_.nonce.empty() || signed_.signature.empty()) {
        Refuse(connection, 401, "unsigned: open the address with the crew's token");
        return 401;
    }
    const int64_t now = UnixSeconds();
    int64_t time = 0;
    if (!ParseRequestTime(signed_.time, &time) || !WellFormedNonce(signed_.nonce)) {
        Refuse(connection, 401, "the signature's time or nonce is not well-formed");
        return 401;
    }
    const TimeVerdict when = CheckRequestTime(time, now);
    if (when != TimeVerdict::InWindow) {
        Refuse(connection, 401,
               when == TimeVerdict::Stale ? "the request is too old (more than 60 s)"
                                          : "the request is from the future (more than 60 s)");
        return 401;
    }
    // Verify is given the method, the URL and the body, so this runs only on the final call, once
    // the body is in.
    if (!server.signatures.Verify(method, url, signed_, request.body)) {
        Refuse(connection, 401, "wrong signature: not the crew's token");
        return 401;
    }
    // The nonce is recorded only after the signature holds, so unsigned requests never take room
    // in NonceMemory; a full memory refuses with 503 and keeps its live nonces.
    switch (server.nonces.Admit(signed_.nonce, time, now)) {
        case NonceMemory::Verdict::New:
            return 0;
        case NonceMemory::Verdict::Replayed:
            Refuse(connection, 401, "replayed: this request has been seen before");
            return 401;
        case NonceMemory::Verdict::Full:
            break;
    }
    Refuse(connection, 503, "too many requests in the last two minutes; try again soon");
    return 503;
}

MHD_Result AnswerStatus(ControlServer::State& server, MHD_Connection* connection,
                        const std::string& said = "") {
    const ControlChannel::Published latest = server.channel->Latest();
    // Before the frame loop's first Publish there is no status to send.
    if (!latest.status) return Refuse(connection, 503, "the show has not started yet");
    // Seconds since that status was published, sent with it as its age.
    const double age = std::chrono::duration<double>(Clock::now() - latest.at).count();
    return Answer(connection, 200, StatusJson(*latest.status, age, UnixSeconds(), said));
}

// Hands a command to the frame loop and holds the connection until the
// watcher has its answer.
MHD_Result StartCommand(ControlServer::State& server, MHD_Connection* connection,
                        Request* request) {
    std::string text;
    std::string why;
    const ConsoleCommandKind kind = request->route == ConsoleRoute::Message
                                        ? ConsoleCommandKind::Message
                                        : ConsoleCommandKind::Break;
    const bool shaped = kind == ConsoleCommandKind::Message
                            ? MessageTextOfBody(request->body, &text, &why)
                            : CommandTextOfBody(request->body, &text, &why);
    // A body that is not a well-shaped command or message is refused with the parser's reason,
    // before anything is queued.
    if (!shaped) return Refuse(connection, 400, why);
    // Held from Submit until the entry is listed and the connection suspended; the watcher looks
    // answers up under this lock, so it cannot meet an answer before its entry or resume a
    // connection not yet suspended.
    std::lock_guard lock(server.mutex);
    const std::optional<uint64_t> id = server.channel->Submit(text, request->from, kind);
    // The channel's queue is full.
    if (!id) return Refuse(connection, 503, "too many commands waiting; try again");
    request->command = *id;
    server.waiting[*id] = {connection, request, Clock::now()};
    server.watch.SetWaiting(connection, true);
    // HandleRequest is called again for this request only after Settle resumes the connection.
    MHD_suspend_connection(connection);
    return MHD_YES;
}

MHD_Result HandleRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char* version, const char* upload, size_t* uploadSize,
                         void** context) {
    auto& server = *static_cast<ControlServer::State*>(cls);
    auto* request = static_cast<Request*>(*context);
    // First call, headers only: the Request is made and kept in the per-request context until
    // RequestEnded.
    if (!request) {
        request = new Request;
        *context = request;
        // Any refusal is queued now; its code is not needed, since the route left None records it.
        Examine(server, connection, request, url, method, version);
        return MHD_YES;
    }
    // Body chunks are each marked consumed by zeroing *uploadSize. Once the running size would
    // pass kMaxBodyBytes, the flag stays set and no later chunk is kept, even a small one.
    if (*uploadSize > 0) {
        // Over the limit (a body without a length): read and dropped.
        if (request->body.size() + *uploadSize > kMaxBodyBytes) request->bodyTooLarge = true;
        if (!request->bodyTooLarge) request->body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // Nonzero only after StartCommand, as channel ids start at 1.
    if (request->command) {
        // Back from waiting for the frame loop.
        std::lock_guard lock(server.mutex);
        // Resumed without an answer: MHD_NO ends the connection.
        if (!request->answered) return MHD_NO;
        return Answer(connection, request->answerCode, request->answerBody);
    }
    if (request->route == ConsoleRoute::None) return MHD_YES;  // refused at the headers
    if (request->bodyTooLarge) return Refuse(connection, 413, "the body is over 4 KiB");
    // The page needs no signature; the one shared response is queued each time.
    if (request->route == ConsoleRoute::Page) {
        return MHD_queue_response(connection, 200, server.pageResponse);
    }
    // A nonzero code means a refusal has been queued.
    if (CheckSignature(server, connection, url, method, *request)) return MHD_YES;
    request->signedRequest = true;
    if (request->route == ConsoleRoute::Status) return AnswerStatus(server, connection);
    // Command and Message routes both go to the frame loop.
    return StartCommand(server, connection, request);
}

void RequestEnded(void* cls, MHD_Connection* connection, void** context,
                  MHD_RequestTerminationCode) {
    auto& server = *static_cast<ControlServer::State*>(cls);
    auto* request = static_cast<Request*>(*context);
    if (!request) return;
    // Every request made in the first call is reported, signed or not.
    server.watch.RequestDone(connection, request->signedRequest, Clock::now());
    // A request that ends while its command waits leaves `waiting`, so the watcher never settles a
    // Request about to be deleted.
    if (request->command) {
        std::lock_guard lock(server.mutex);
        server.waiting.erase(request->command);
    }
    delete request;
    *context = nullptr;
}

void ConnectionChanged(void* cls, MHD_Connection* connection, void**,
                       MHD_ConnectionNotificationCode code) {
    auto& server = *static_cast<ControlServer::State*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        // The server's polling thread is the one that calls this.
        static thread_local bool lowered = false;
        if (!lowered) platform::LowerThreadPriority();
        lowered = true;
        server.watch.Opened(connection, SocketOf(connection), Clock::now());
    } else {
        server.watch.Closed(connection);
    }
}

}  // namespace

// Under `mutex`: the answer of a waiting command, given back to its
// connection. Without `answer`, it waited too long.
void ControlServer::State::Settle(Waiting* entry, uint64_t id, const ConsoleAnswer* answer,
                                  Clock::time_point now) {
    Request& request = *entry->request;
    const int64_t serverTime = UnixSeconds();
    if (answer) {
        // A done command is answered with the latest status; Publish hands answers and status over
        // under one lock, so it is at least as new as the one published with the answer.
        if (answer->done) {
            const ControlChannel::Published latest = channel->Latest();
            const double age = std::chrono::duration<double>(now - latest.at).count();
            request.answerCode = latest.status ? 200 : 503;
            request.answerBody = latest.status
                                     ? StatusJson(*latest.status, age, serverTime, answer->said)
                                     : ErrorJson("the show has not started yet", serverTime);
        } else {
            // Refused by the frame loop: 409 with its reason.
            request.answerCode = 409;
            request.answerBody = ErrorJson(answer->said, serverTime);
        }
    } else {
        // No answer: the message says whether the frame loop had taken the command.
        request.answerCode = 503;
        request.answerBody = ErrorJson(
            entry->taken ? "the show took the command but has not answered; see its status"
                         : "the show did not take the command in time; nothing changed",
            serverTime);
    }
    // Set before resuming, and HandleRequest reads it under the same lock, so the resumed call
    // finds the answer.
    request.answered = true;
    watch.SetWaiting(entry->connection, false);
    MHD_resume_connection(entry->connection);
    // Erases the entry, so `entry` must not be used afterwards; Watch advances its iterator before
    // calling.
    waiting.erase(id);
}

// The server's second thread: gives the frame loop's answers back to their
// connections, gives up on commands that wait too long, and cuts late
// connections.
void ControlServer::State::Watch() {
    platform::LowerThreadPriority();
    while (!stopping) {
        // Returns early on answers or on Wake, otherwise after 100 ms, so deadlines are checked
        // about ten times a second.
        const auto answers = channel->WaitForAnswers(std::chrono::milliseconds(100));
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex);
        // Answers whose id is no longer waiting (the connection already ended) are dropped.
        for (const auto& [id, answer] : answers) {
            const auto found = waiting.find(id);
            if (found != waiting.end()) Settle(&found->second, id, &answer, now);
        }
        for (auto it = waiting.begin(); it != waiting.end();) {
            Waiting& entry = it->second;
            // The iterator moves on before Settle can erase the current entry.
            const uint64_t id = (it++)->first;
            // From a Submit at t, with both limits 2 s: at t+2 s an untaken command is withdrawn
            // and refused as never taken. If Withdraw fails, the frame loop has it and it gets
            // until t+4 s before the "has not answered" 503.
            if (!entry.taken && now - entry.submitted >= kCommandTakenWithin) {
                // A command the frame loop has taken is answered soon.
                entry.taken = !channel->Withdraw(id);
                if (!entry.taken) Settle(&entry, id, nullptr, now);
            } else if (now - entry.submitted >= kCommandTakenWithin + kCommandAnsweredWithin) {
                Settle(&entry, id, nullptr, now);
            }
        }
        watch.CutLate(now);
    }
}

bool ParseConsoleAddress(const std::string& text, ConsoleAddress* where, std::string* why) {
    const size_t colon = text.rfind(':');
    const std::string address = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    uint32_t ignored = 0;
    // Only whether the address parses matters; its value is discarded.
    if (!platform::ParseIPv4(address, &ignored)) {
        *why = "'" + address + "' is not an IPv4 address (a.b.c.d)";
        return false;
    }
    // At most five digits, so stoi cannot overflow; "99999" then fails the upper bound and "0" the
    // lower.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
        std::stoi(port) > 65535) {
        *why = "'" + port + "' is not a port from 1 to 65535";
        return false;
    }
    where->address = address;
    where->port = static_cast<uint16_t>(std::stoi(port));
    return true;
}

std::unique_ptr<ControlServer> ControlServer::Start(const ConsoleAddress& where,
                                                    const std::string& token,
                                                    ControlChannel* channel, std::string* error) {
    platform::SocketHandle socket = platform::kNoSocket;
    // On failure, null is returned with the error OpenListeningSocket wrote.
    if (!platform::OpenListeningSocket(where.address, where.port, &socket, error)) return nullptr;
    ConsoleAddress bound = where;
    std::string ignored;
    // With port 0 the system picks the port; reading it back puts the real one in `bound`, for the
    // Host check and port().
    platform::LocalAddressOf(socket, &ignored, &bound.port);
    auto state = std::make_unique<State>(bound, token, channel);
    const std::string machine = platform::MachineName();
    if (!machine.empty()) state->machineNames = {machine, machine + ".local"};
    // PERSISTENT: the response points into state->page.html without copying, and that string lives
    // as long as State.
    state->pageResponse = MHD_create_response_from_buffer(
        state->page.html.size(), state->page.html.data(), MHD_RESPMEM_PERSISTENT);
    AddCommonHeaders(state->pageResponse);
    MHD_add_response_header(state->pageResponse, "Content-Type", "text/html; charset=utf-8");
    MHD_add_response_header(state->pageResponse, "Content-Security-Policy",
                            state->page.contentSecurityPolicy.c_str());
    MHD_add_response_header(state->pageResponse, "X-Frame-Options", "DENY");

    State* raw = state.get();
    // The callbacks receive `raw`. Suspend and resume must be allowed for the commands' held
    // connections.
    state->daemon = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, HandleRequest,
        raw, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(socket), MHD_OPTION_CONNECTION_LIMIT,
        kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(kRequestSeconds.count()),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED,
        RequestEnded, raw, MHD_OPTION_NOTIFY_CONNECTION, ConnectionChanged, raw, MHD_OPTION_END);
    if (!state->daemon) {
        // No destructor runs on this path, so the socket and page response are released here.
        platform::CloseSocket(socket);
        MHD_destroy_response(state->pageResponse);
        *error = where.address + ":" + std::to_string(where.port) + ": the server does not start";
        return nullptr;
    }
    // The watcher starts only once the daemon runs, and the destructor joins it first.
    state->watcher = std::thread(&State::Watch, raw);
    return std::unique_ptr<ControlServer>(new ControlServer(std::move(state)));
}

ControlServer::ControlServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

ControlServer::~ControlServer() {
    // The watcher sees `stopping` at its next round, and Wake cuts short its current wait.
    state_->stopping = true;
    state_->channel->Wake();
    state_->watcher.join();
    {
        // The server cannot stop with connections held: each is let go with
        // an answer.
        std::lock_guard lock(state_->mutex);
        // With the watcher gone, each remaining entry is settled as timed out; Settle erases it,
        // so the loop ends.
        const Clock::time_point now = Clock::now();
        while (!state_->waiting.empty()) {
            auto first = state_->waiting.begin();
            state_->Settle(&first->second, first->first, nullptr, now);
        }
    }
    MHD_stop_daemon(state_->daemon);
    // Freed only after the daemon has stopped and no longer queues it.
    MHD_destroy_response(state_->pageResponse);
}

uint16_t ControlServer::port() const {
    return state_->where.port;
}
