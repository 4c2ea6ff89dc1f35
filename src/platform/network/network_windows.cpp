// Winsock 2 before windows.h, and both before iphlpapi.h, which needs
// them: blocks of their own, so that sorting keeps the order.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <vector>

#include "platform/network/network.h"
#include "platform/system/wide_text_windows.h"

namespace platform {

namespace {

// Winsock counts its users: each call that needs it starts it once more,
// which costs nothing after the first.
bool StartWinsock() {
    // The lambda runs once, at the first call, under C++'s guarantee for function-local statics;
    // each later call returns the saved result without calling WSAStartup again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

bool OpenListeningSocket(const std::string& address, uint16_t port, SocketHandle* socket,
                         std::string* error) {
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // The cast lets ParseIPv4 write its uint32_t into Winsock's own type for s_addr.
    if (!ParseIPv4(address, reinterpret_cast<uint32_t*>(&where.sin_addr.s_addr))) {
        *error = address + " is not an IPv4 address (a.b.c.d)";
        return false;
    }
    // The address is parsed first, so a bad one is reported without starting Winsock.
    if (!StartWinsock()) {
        *error = "the system's sockets (Winsock) do not start";
        return false;
    }
    // The socket is made without inheritance by child processes; non-blocking mode is set only
    // once listen has succeeded.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        *error = "no socket: " + SystemErrorText(WSAGetLastError());
        return false;
    }
    // Without it another program could bind the same port beside ours.
    BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    const std::string name = address + ":" + std::to_string(port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(s, 64) != 0) {
        // The error is read before closesocket, which may set its own.
        const int why = WSAGetLastError();
        ::closesocket(s);
        // A port held exclusively by another socket can fail with WSAEACCES, so that code gets the
        // same message as WSAEADDRINUSE.
        if (why == WSAEADDRINUSE || why == WSAEACCES) {
            *error = name + " is taken: another program listens on port " + std::to_string(port);
        } else if (why == WSAEADDRNOTAVAIL) {
            *error = address + " is not an address of this machine";
        } else {
            *error = name + ": " + SystemErrorText(static_cast<unsigned long>(why));
        }
        return false;
    }
    // FIONBIO gives what SOCK_NONBLOCK gives on Linux; its result is not checked.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    *socket = static_cast<SocketHandle>(s);
    return true;
}

void CloseSocket(SocketHandle socket) {
    if (socket != kNoSocket) ::closesocket(static_cast<SOCKET>(socket));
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

bool LocalAddressOf(SocketHandle socket, std::string* address, uint16_t* port) {
    sockaddr_in local = {};
    int size = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&local), &size) !=
            0 ||
        local.sin_family != AF_INET || !::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) {
        return false;
    }
    *address = text;
    if (port) *port = ntohs(local.sin_port);
    return true;
}

void ShutDownSocket(SocketHandle socket) {
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

// GetComputerNameW sets size to the characters written, without the terminator, so the string
// holds just the name before Narrow converts it.
std::string MachineName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return "";
    return Narrow(std::wstring(name, size));
}

std::vector<std::string> MachineAddresses() {
    std::vector<std::string> addresses;
    std::vector<std::string> loopback;
    // Starts at 16 KiB; on ERROR_BUFFER_OVERFLOW, GetAdaptersAddresses sets size to what it needs
    // and the loop grows the buffer and asks again, up to three tries, since adapters can change
    // between calls.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    // Any other result, or an overflow still left after three tries, gives an empty list.
    if (result != NO_ERROR) return addresses;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        // Only adapters that are up, and of them only IPv4 unicast addresses; software loopback
        // ones are put last, as on Linux.
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* where = unicast->Address.lpSockaddr;
            if (!where || where->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(where);
            if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
            (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK ? loopback : addresses).push_back(text);
        }
    }
    addresses.insert(addresses.end(), loopback.begin(), loopback.end());
    return addresses;
}

void LowerThreadPriority() {
    // Lowers only the calling thread, one step below normal.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace platform
