#include <winsock2.h>
#include <ws2tcpip.h>

#include "console/raw_connection.h"

namespace {

// Converts platform::SocketHandle to Winsock's SOCKET at each call.
SOCKET Handle(platform::SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

// Waits for something to read; false when `patience` ends first.
bool Readable(platform::SocketHandle socket, std::chrono::milliseconds patience) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Handle(socket), &readable);
    // Splits the milliseconds into a timeval: 2500 ms becomes 2 s and 500000 µs.
    timeval wait = {static_cast<long>(patience.count() / 1000),
                    static_cast<long>(patience.count() % 1000 * 1000)};
    // Winsock ignores select's first argument. A result of 0 (timeout) or -1 (error) both count as
    // not readable.
    return ::select(0, &readable, nullptr, nullptr, &wait) > 0;
}

}  // namespace

RawConnection::~RawConnection() {
    Close();
}

RawConnection::RawConnection(RawConnection&& other) noexcept : socket_(other.socket_) {
    other.socket_ = platform::kNoSocket;
}

bool RawConnection::Open(uint16_t port, const std::string& source) {
    Close();
    // A function-local static runs WSAStartup once, and its initialisation is thread-safe even
    // when many threads open connections at once. The result is kept, so a failed start makes
    // every later Open fail.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return false;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Bind before connect sets the source address; on failure the socket is closed so none is left
    // open.
    if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::closesocket(s);
        return false;
    }
    socket_ = static_cast<platform::SocketHandle>(s);
    return true;
}

bool RawConnection::Send(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Winsock's send takes an int length and raises no SIGPIPE, so no flag is passed.
        const int sent =
            ::send(Handle(socket_), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

std::string RawConnection::ReadToEnd(std::chrono::milliseconds patience) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The same single deadline as the POSIX version, with Readable in place of poll.
        if (left.count() <= 0 || !Readable(socket_, left)) break;
        char buffer[4096];
        const int read = ::recv(Handle(socket_), buffer, sizeof buffer, 0);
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
        if (left.count() <= 0 || !Readable(socket_, left)) return false;
        char buffer[4096];
        // Received data is thrown away; recv returning 0 or SOCKET_ERROR marks the end.
        if (::recv(Handle(socket_), buffer, sizeof buffer, 0) <= 0) return true;
    }
}

void RawConnection::Close() {
    // Reset after closesocket so a repeated Close does nothing.
    if (socket_ != platform::kNoSocket) ::closesocket(Handle(socket_));
    socket_ = platform::kNoSocket;
}
