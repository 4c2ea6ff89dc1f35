/*
 * Turns Ctrl key presses on the show window into break commands submitted to the show's queue, and
 * passes every other event to WindowProc. Ending the break takes two Ctrl+Shift+E presses. The
 * first press is remembered in endKeyPressed, which ForgetCrewKeys clears.
 */
#include "shell/crew_keys.h"

#include <chrono>
#include <cstdio>

#include "app/countdown.h"
#include "director/crew_commands.h"
#include "shell/window_proc.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first of the two presses the end needs, if one came lately.
Clock::time_point endKeyPressed{};

// The command's answer is not waited on. Only a refusal because the queue is full is told, and
// then the key must be pressed again.
void Submit(const BreakCommand& command, const char* key) {
    if (!SubmitBreakCommand(command, key)) {
        std::fprintf(stderr, "interlude: %s: too many commands wait already; press it again\n",
                     key);
    }
}

}  // namespace

bool HandleCrewKey(const platform::WindowEvent& event) {
    using platform::Key;
    // Anything that is not a key press, or lacks Ctrl, is left for the show's own handler.
    if (event.kind != platform::EventKind::KeyDown || !event.ctrl) return false;
    constexpr int kMinute = 60;
    switch (event.key) {
        case Key::Up:
        case Key::Plus:
            Submit({BreakCommandKind::Add, kMinute}, event.key == Key::Up ? "Ctrl+Up" : "Ctrl++");
            return true;
        case Key::Down:
        case Key::Minus:
            Submit({BreakCommandKind::Add, -kMinute},
                   event.key == Key::Down ? "Ctrl+Down" : "Ctrl+-");
            return true;
        case Key::H:
            // A key held down would hold and release in turn.
            if (event.repeat) return true;
            // Hold or release is chosen from the break's state at the moment of the press.
            Submit({CurrentBreakEnd().held ? BreakCommandKind::Release : BreakCommandKind::Hold},
                   "Ctrl+H");
            return true;
        case Key::E: {
            // Without Shift, or as a repeat, the press is swallowed and does nothing.
            if (!event.shift || event.repeat) return true;
            const Clock::time_point now = Clock::now();
            // A first press at t and a second at t + 2.5 s end the break. A second press at t +
            // 3.5 s only becomes a new first press.
            const bool second =
                endKeyPressed != Clock::time_point{} &&
                now - endKeyPressed <= std::chrono::duration<double>(kEndKeySeconds);
            if (!second) {
                endKeyPressed = now;
                std::fprintf(stderr,
                             "interlude: Ctrl+Shift+E once more within %.0f s ends the break as "
                             "soon as the music allows\n",
                             kEndKeySeconds);
                return true;
            }
            // Cleared so that a third press starts over rather than ending the break again.
            endKeyPressed = {};
            Submit({BreakCommandKind::End}, "Ctrl+Shift+E twice");
            return true;
        }
        default:
            return false;
    }
}

void ForgetCrewKeys() {
    endKeyPressed = {};
}

void FittedShowWindowProc(const platform::WindowEvent& event) {
    if (!HandleCrewKey(event)) WindowProc(event);
}
