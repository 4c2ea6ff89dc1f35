#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console/raw_connection.h"

RawConnection::~RawConnection() {
    Close();
}

RawConnection::RawConnection(RawConnection&& other) noexcept : socket_(other.socket_) {
    other.socket_ = platform::kNoSocket;
}

bool RawConnection::Open(uint16_t port, const std::string& source) {
    // Reopening drops any previous socket first.
    Close();
    // SOCK_CLOEXEC keeps the descriptor out of programs the test process executes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding before connecting is what makes the server see the chosen source; on either failure
    // the descriptor is closed and socket_ stays kNoSocket.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return false;
    }
    socket_ = fd;
    return true;
}

bool RawConnection::Send(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
        // so Send returns false rather than ending the process.
        const ssize_t sent = ::send(static_cast<int>(socket_), bytes.data() + done,
                                    bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

std::string RawConnection::ReadToEnd(std::chrono::milliseconds patience) {
    std::string got;
    // One deadline for the whole read: each poll waits only for the time still left, so the total
    // stays within patience.
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait = {static_cast<int>(socket_), POLLIN, 0};
        // A timeout or poll error ends the read with whatever arrived so far.
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t read = ::recv(static_cast<int>(socket_), buffer, sizeof buffer, 0);
        // 0 means the server closed; an error such as a reset also stops here.
        if (read <= 0) break;
        got.append(buffer, static_cast<size_t>(read));
    }
    return got;
}

bool RawConnection::EndedWithin(std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait = {static_cast<int>(socket_), POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        // Data that arrives is discarded and the wait continues; only a close or a recv error
        // counts as ended.
        if (::recv(static_cast<int>(socket_), buffer, sizeof buffer, 0) <= 0) return true;
    }
}

void RawConnection::Close() {
    // Resetting to kNoSocket makes a second Close, or the destructor after it, do nothing.
    if (socket_ != platform::kNoSocket) ::close(static_cast<int>(socket_));
    socket_ = platform::kNoSocket;
}
