/*
 * Keeps one record per open connection, keyed by the server's connection pointer and guarded by a
 * single mutex. Opened starts a connection's clock, RequestDone restarts it and can mark the
 * connection trusted, SetWaiting pauses it, and CutLate shuts down the sockets of connections past
 * their allowance. Closed must come before the server closes the socket, so no handle is shut down
 * after that.
 */
#include "shell/console/connection_watch.h"

void ConnectionWatch::Opened(const void* connection, platform::SocketHandle socket,
                             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Opening the same pointer again replaces the old entry whole, which clears trusted, waiting
    // and cut.
    entries_[connection] = {socket, now};
}

void ConnectionWatch::Closed(const void* connection) {
    std::lock_guard lock(mutex_);
    entries_.erase(connection);
}

void ConnectionWatch::RequestDone(const void* connection, bool signedRequest,
                                  Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(connection);
    if (found == entries_.end()) return;
    found->second.since = now;
    // Trust only grows: after one signed request ends here, later unsigned ones keep it.
    found->second.trusted = found->second.trusted || signedRequest;
}

void ConnectionWatch::SetWaiting(const void* connection, bool waiting) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(connection);
    if (found != entries_.end()) found->second.waiting = waiting;
}

size_t ConnectionWatch::CutLate(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool crowded = entries_.size() >= crowded_;
    size_t cut = 0;
    for (auto& [connection, entry] : entries_) {
        if (entry.cut || entry.waiting) continue;
        // Example: crowded_ is 8 and 8 entries exist. An untrusted connection 3 s into its request
        // is cut, since it gets 2 s; a trusted one lasts until 10 s.
        const auto allowed = crowded && !entry.trusted ? kCrowdedSeconds : kRequestSeconds;
        if (now - entry.since < allowed) continue;
        // Under the lock: the server closes the socket only after Closed.
        platform::ShutDownSocket(entry.socket);
        // Once set, cut stays set, so each socket is shut down and counted at most once.
        entry.cut = true;
        ++cut;
    }
    return cut;
}

size_t ConnectionWatch::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
