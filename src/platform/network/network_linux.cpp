/*
 * Linux side of the platform socket calls: opens a non-blocking IPv4 TCP listener on an address
 * and port, shuts down and closes sockets, turns socket addresses into text, and lists this
 * machine's name and IPv4 addresses. SocketHandle carries the file descriptor, and CloseSocket
 * skips kNoSocket. Failures come back as false or an empty string; OpenListeningSocket also gives
 * a one-line reason naming the address.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/network/network.h"

namespace platform {

bool OpenListeningSocket(const std::string& address, uint16_t port, SocketHandle* socket,
                         std::string* error) {
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // ParseIPv4 writes straight into sin_addr, already in network order.
    if (!ParseIPv4(address, &where.sin_addr.s_addr)) {
        *error = address + " is not an IPv4 address (a.b.c.d)";
        return false;
    }
    // Non-blocking from the start, so calls on it do not wait; close-on-exec keeps programs
    // started from here from inheriting it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    // A show started again at once gets its port back from the connections
    // of the last one still closing; a port someone listens on stays taken.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const std::string name = address + ":" + std::to_string(port);
    // On a failed bind or listen the socket is closed before returning, so the caller holds a
    // socket only on success; errno is saved first because close may change it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(fd, 64) != 0) {
        const int why = errno;
        ::close(fd);
        // Each common cause gets its own readable reason; any other error falls back to the
        // system's text.
        if (why == EADDRINUSE) {
            *error = name + " is taken: another program listens on port " + std::to_string(port);
        } else if (why == EADDRNOTAVAIL) {
            *error = address + " is not an address of this machine";
        } else if (why == EACCES) {
            *error =
                name + ": port " + std::to_string(port) + " needs privileges; take one above 1023";
        } else {
            *error = name + ": " + std::strerror(why);
        }
        return false;
    }
    *socket = fd;
    return true;
}

void CloseSocket(SocketHandle socket) {
    if (socket != kNoSocket) ::close(static_cast<int>(socket));
}

std::string AddressText(const void* address) {
    const auto* in = static_cast<const sockaddr_in*>(address);
    char text[INET_ADDRSTRLEN] = {};
    if (!in || in->sin_family != AF_INET ||
        !::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
        return "";
    }
    return text;
}

// Gives the address the socket is really bound to, such as the port the system picked after
// binding to port 0; port may be null when only the address is wanted.
bool LocalAddressOf(SocketHandle socket, std::string* address, uint16_t* port) {
    sockaddr_in local = {};
    socklen_t size = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        local.sin_family != AF_INET || !::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) {
        return false;
    }
    *address = text;
    if (port) *port = ntohs(local.sin_port);
    return true;
}

void ShutDownSocket(SocketHandle socket) {
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

std::string MachineName() {
    char name[256] = {};
    // One byte is held back so the name stays terminated even if gethostname truncates without
    // writing a terminator.
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// IPv4 addresses of interfaces that are up, loopback ones moved to the end so the first entry is
// one other machines can reach when there is any; empty when the list cannot be read.
std::vector<std::string> MachineAddresses() {
    std::vector<std::string> addresses;
    std::vector<std::string> loopback;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        ((entry->ifa_flags & IFF_LOOPBACK) ? loopback : addresses).push_back(text);
    }
    ::freeifaddrs(list);
    addresses.insert(addresses.end(), loopback.begin(), loopback.end());
    return addresses;
}

// The thread id, not 0, makes only the calling thread nicer; 10 ranks below the default of 0.
void LowerThreadPriority() {
    // Linux gives each thread its own nice value.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

}  // namespace platform
