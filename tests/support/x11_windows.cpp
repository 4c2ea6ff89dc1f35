/*
 * Finds a process's windows on an X display by reading the _NET_WM_PID property of each top-level
 * window and keeping those that are viewable. The other functions use it to wait for such a
 * window, report sizes, or ask the windows to close. Each public function opens its own connection
 * and closes it before returning, so calls share no connection. The error handler is installed
 * again before each open.
 */
#include "support/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>
#include <vector>

namespace {

// Windows may vanish between two requests (a show that is ending). Xlib's
// default handler would end the whole test process for that, leaving its
// show and display behind; a vanished window is simply not one of the show's.
int IgnoreXErrors(Display*, XErrorEvent*) {
    // Returning zero ignores the error, and the failed request then reports failure to its caller.
    return 0;
}

Display* OpenDisplay(const char* name) {
    XSetErrorHandler(IgnoreXErrors);
    return XOpenDisplay(name);
}

std::vector<Window> MappedWindowsOf(Display* display, pid_t pid) {
    std::vector<Window> found;
    // With only_if_exists True, a missing atom means no window can carry the property, so the list
    // is empty.
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return found;
    Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are examined.
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // One 32-bit CARDINAL is asked for. Xlib hands back format-32 data as longs, so it is read
        // through unsigned long.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1) {
            unsigned long owner = *reinterpret_cast<unsigned long*>(data);
            XWindowAttributes attributes;
            if (owner == static_cast<unsigned long>(pid) &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                found.push_back(children[i]);
            }
        }
        // The property data is freed whether or not the window matched.
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

bool WaitForMappedWindow(const char* displayName, pid_t pid, std::chrono::milliseconds timeout) {
    Display* display = OpenDisplay(displayName);
    if (!display) return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        found = !MappedWindowsOf(display, pid).empty();
        // Polls every 50 ms until a window appears or the deadline passes.
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return found;
}

std::vector<std::string> MappedWindowSizes(const char* displayName, pid_t pid) {
    std::vector<std::string> sizes;
    Display* display = OpenDisplay(displayName);
    if (!display) return sizes;
    for (Window window : MappedWindowsOf(display, pid)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            sizes.push_back(std::to_string(attributes.width) + "x" +
                            std::to_string(attributes.height));
        }
    }
    XCloseDisplay(display);
    return sizes;
}

bool RequestClose(const char* displayName, pid_t pid) {
    Display* display = OpenDisplay(displayName);
    if (!display) return false;
    std::vector<Window> windows = MappedWindowsOf(display, pid);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (Window window : windows) {
        XEvent event{};
        // The WM_DELETE_WINDOW protocol: a WM_PROTOCOLS ClientMessage carrying the atom and a
        // timestamp, which is what a window manager's close request sends.
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the event goes to the client that created the window.
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XFlush(display);
    XCloseDisplay(display);
    // True means at least one window was asked to close, not that the show has closed.
    return !windows.empty();
}
