// A TCP connection to the console that says exactly the bytes a test gives
// it, from a loopback address of the test's choosing (127.0.0.x), so that
// many "clients" can come from one process. One file per system.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/network/network.h"

class RawConnection {
public:
    RawConnection() = default;
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Connects from `source` to 127.0.0.1:`port`.
    bool Open(uint16_t port, const std::string& source = "127.0.0.1");
    bool Send(std::string_view bytes);
    // What comes until the server closes the connection, or `patience` ends.
    std::string ReadToEnd(std::chrono::milliseconds patience);
    // True when the server closes (or resets) the connection within `patience`.
    bool EndedWithin(std::chrono::milliseconds patience);
    void Close();

private:
    platform::SocketHandle socket_ = platform::kNoSocket;
};
