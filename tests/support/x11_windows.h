// Finding a process's windows on the X display and sending them a close
// request, as a window manager would on Alt+F4.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Waits until `pid` has a mapped window on the display; false on time-out.
bool WaitForMappedWindow(const char* display, pid_t pid, std::chrono::milliseconds timeout);
// The size of `pid`'s mapped windows, each "WxH", in the order the window
// system stacks them.
std::vector<std::string> MappedWindowSizes(const char* display, pid_t pid);
// Sends WM_DELETE_WINDOW to every mapped window of `pid`; false if none.
bool RequestClose(const char* display, pid_t pid);
