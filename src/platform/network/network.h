// The few socket calls the crew's console makes itself; the HTTP server and
// client libraries do the rest. IPv4 only. One file per system
// (network_linux.cpp: BSD sockets; network_windows.cpp: Winsock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A socket as the system names it: a descriptor, or a Winsock SOCKET.
using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

// "a.b.c.d" as its four bytes, in network order; false for anything else
// (no names, no leading zeros, no missing parts).
bool ParseIPv4(const std::string& text, uint32_t* networkOrder);

// A TCP socket listening on `address` ("a.b.c.d") and `port`, taken by no one
// else. False with one sentence: the port is taken, the address is not one
// of this machine's, or what the system said.
bool OpenListeningSocket(const std::string& address, uint16_t port, SocketHandle* socket,
                         std::string* error);
void CloseSocket(SocketHandle socket);

// "a.b.c.d" of an IPv4 `sockaddr`; empty for any other.
std::string AddressText(const void* address);

// The address of this machine that a socket was reached on (connected) or
// listens on, and its port.
bool LocalAddressOf(SocketHandle socket, std::string* address, uint16_t* port = nullptr);

// Ends both directions of a connection without closing the socket, so that
// its owner sees it end and closes it itself.
void ShutDownSocket(SocketHandle socket);

// This machine's name as the system has it, or empty.
std::string MachineName();

// The IPv4 addresses of this machine's interfaces that are up, loopback last.
std::vector<std::string> MachineAddresses();

// The calling thread yields to every normal one: the console's server never
// takes a processor from the frames or the sound.
void LowerThreadPriority();

}  // namespace platform
