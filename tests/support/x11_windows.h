// Finding a process's windows on the X display and sending them a close
// request, as a window manager would on Alt+F4.
#pragma once

#include <sys/types.h>

#include <chrono>

// Waits until `pid` has a mapped window on the display; false on time-out.
bool WaitForMappedWindow(const char* display, pid_t pid, std::chrono::milliseconds timeout);
// Sends WM_DELETE_WINDOW to every mapped window of `pid`; false if none.
bool RequestClose(const char* display, pid_t pid);
