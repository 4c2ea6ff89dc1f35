// The beam PC's keys for the running break, in a show fitted to one and in
// a rehearsal: each needs Ctrl, so that a stray press in the hall does
// nothing, and the end needs Ctrl+Shift+E twice. They hand their commands to
// the frame loop like every other way in.
#pragma once

#include "platform/window/window.h"

// Ctrl+Up or Ctrl++ a minute more, Ctrl+Down or Ctrl+- a minute less,
// Ctrl+H hold and release, Ctrl+Shift+E twice within kEndKeySeconds the
// end as soon as the music allows. True when `event` was one of them.
bool HandleCrewKey(const platform::WindowEvent& event);
constexpr double kEndKeySeconds = 3.0;
// No first press of the end waiting, for the next show in a test.
void ForgetCrewKeys();

// The fitted show's window handler: the crew's keys, then the show's own.
void FittedShowWindowProc(const platform::WindowEvent& event);
