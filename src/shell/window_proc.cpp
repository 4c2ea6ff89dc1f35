/*
 * Maps window events to the show's quits and the countdown: Escape, a right click and a close
 * request each post a quit, and the tick advances the countdown.
 */
#include "shell/window_proc.h"

#include "app/countdown.h"

void WindowProc(const platform::WindowEvent& event) {
    using platform::EventKind;
    switch (event.kind) {
        case EventKind::KeyDown:
            if (event.key == platform::Key::Escape) platform::PostQuit();
            break;
        case EventKind::MouseButtonDown:
            if (event.button == platform::MouseButton::Right) platform::PostQuit();
            break;
        case EventKind::CloseRequest:
            // Closing the window must not leave the music playing invisibly.
            platform::PostQuit();
            break;
        case EventKind::Tick:
            TickCountdown();
            break;
        case EventKind::Quit:
        // The Quit event needs nothing here; RunShow's loop ends when it sees one.
        case EventKind::Other:
            break;
    }
}
