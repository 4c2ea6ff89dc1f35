#pragma once

#include "platform/window/window.h"

// The show window's event handler: Escape, a right click or a close request
// end the show; the one-second tick advances the countdown.
void WindowProc(const platform::WindowEvent& event);
