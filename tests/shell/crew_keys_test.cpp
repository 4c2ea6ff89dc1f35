// The beam PC's keys as commands: which presses make which command, named
// by which key, and which make none. Without a break the frame refuses
// each command it takes and says it, key and all, which is what is read
// here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/crew_commands.h"
#include "shell/crew_keys.h"

namespace {

using platform::Key;

platform::WindowEvent Press(Key key, bool ctrl, bool shift = false, bool repeat = false) {
    platform::WindowEvent event;
    event.kind = platform::EventKind::KeyDown;
    event.key = key;
    event.ctrl = ctrl;
    event.shift = shift;
    event.repeat = repeat;
    return event;
}

// The command the frame took after `presses`, as it was said: "add 1:00
// (Ctrl+Up)"; empty when none.
std::string CommandTaken(const std::vector<platform::WindowEvent>& presses) {
    ForgetBreakCommands();
    ForgetCrewKeys();
    for (const platform::WindowEvent& event : presses) HandleCrewKey(event);
    ApplyBreakCommands(0.0f, 0.0f);
    const std::string said = LastBreakCommandSaid();
    return said.substr(0, said.find(" refused"));
}

TEST(CrewKeys, EachNeedsCtrlAndTheEndTwoPresses) {
    const struct {
        const char* what;
        std::vector<platform::WindowEvent> presses;
        const char* taken;
    } kCases[] = {
        {"Ctrl+Up", {Press(Key::Up, true)}, "add 1:00 (Ctrl+Up)"},
        {"Ctrl++", {Press(Key::Plus, true)}, "add 1:00 (Ctrl++)"},
        {"Ctrl+Down", {Press(Key::Down, true)}, "add -1:00 (Ctrl+Down)"},
        {"Ctrl+- held down", {Press(Key::Minus, true, false, true)}, "add -1:00 (Ctrl+-)"},
        {"Ctrl+H", {Press(Key::H, true)}, "hold (Ctrl+H)"},
        {"Ctrl+H held down", {Press(Key::H, true, false, true)}, ""},
        {"Ctrl+Shift+E once", {Press(Key::E, true, true)}, ""},
        {"Ctrl+Shift+E twice",
         {Press(Key::E, true, true), Press(Key::E, true, true)},
         "end (Ctrl+Shift+E twice)"},
        {"Ctrl+Shift+E held down",
         {Press(Key::E, true, true), Press(Key::E, true, true, true)},
         ""},
        {"Ctrl+E twice", {Press(Key::E, true), Press(Key::E, true)}, ""},
        {"Up, +, Down, -, H, E without Ctrl",
         {Press(Key::Up, false), Press(Key::Plus, false), Press(Key::Down, false),
          Press(Key::Minus, false), Press(Key::H, false), Press(Key::E, false, true),
          Press(Key::E, false, true)},
         ""},
        {"Ctrl with another key", {Press(Key::Space, true), Press(Key::Other, true)}, ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CommandTaken(c.presses), c.taken) << c.what;
    }
    ForgetBreakCommands();
}

// The show's own keys go on to the show: the crew's keys do not take them.
TEST(CrewKeys, LeaveTheShowsKeysAlone) {
    for (const platform::WindowEvent& event : {Press(Key::Escape, false), Press(Key::Escape, true),
                                               Press(Key::Up, false), Press(Key::E, false, true)}) {
        EXPECT_FALSE(HandleCrewKey(event));
    }
    ForgetBreakCommands();
}

}  // namespace
