// A key pressed, as the window layer hands it to the show, for the tests of
// the crew's keys.
#pragma once

#include "platform/window/window.h"

inline platform::WindowEvent KeyPress(platform::Key key, bool ctrl, bool shift = false,
                                      bool repeat = false) {
    platform::WindowEvent event;
    event.kind = platform::EventKind::KeyDown;
    event.key = key;
    event.ctrl = ctrl;
    event.shift = shift;
    event.repeat = repeat;
    return event;
}
