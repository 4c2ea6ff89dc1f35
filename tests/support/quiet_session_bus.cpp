// Linked into every test executable. Tests need no desktop session bus; when
// none is named, SDL's D-Bus client starts dbus-launch to look for one, a
// fork from a process full of threads that the leak checker trips over.
#include <cstdlib>

namespace {

const bool sessionBusOff = [] {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    return true;
}();

}  // namespace
