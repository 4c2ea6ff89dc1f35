// How long each connection to the console may take. The HTTP server's own
// timeout counts idle time only, which a client sending a byte a second
// never reaches: here a request must have arrived whole within
// kRequestSeconds of its connection's start or of the end of the request
// before it. When the connections crowd the server's limit, those that have
// never carried a signed request get kCrowdedSeconds, so that strangers
// holding connections open cannot keep the crew out for long.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <unordered_map>

#include "platform/network/network.h"

constexpr std::chrono::seconds kRequestSeconds{10};
constexpr std::chrono::seconds kCrowdedSeconds{2};

class ConnectionWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Crowded from this many connections on.
    explicit ConnectionWatch(size_t crowded) : crowded_(crowded) {}

    // `connection` names it while it is open; `socket` is cut when it is late.
    void Opened(const void* connection, platform::SocketHandle socket, Clock::time_point now);
    // Called before the socket is closed, so that it is never cut after.
    void Closed(const void* connection);
    void RequestDone(const void* connection, bool signedRequest, Clock::time_point now);
    // A request whose answer the show is making is not late.
    void SetWaiting(const void* connection, bool waiting);
    // Ends the connections that are late: shuts their sockets down, and the
    // server, seeing them end, closes them. How many it ended.
    size_t CutLate(Clock::time_point now);
    size_t size() const;

private:
    struct Entry {
        platform::SocketHandle socket;
        Clock::time_point since;
        bool trusted = false;
        bool waiting = false;
        bool cut = false;
    };
    const size_t crowded_;
    mutable std::mutex mutex_;
    std::unordered_map<const void*, Entry> entries_;
};
