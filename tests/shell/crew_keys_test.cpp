// The beam PC's keys as commands: which presses make which command, named
// by which key, and which make none. Without a break the frame refuses
// each command it takes and says it, key and all, which is what is read
// here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/crew_commands.h"
#include "shell/crew_keys.h"
#include "support/key_events.h"

namespace {

using platform::Key;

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
        {"Ctrl+Up", {KeyPress(Key::Up, true)}, "add 1:00 (Ctrl+Up)"},
        {"Ctrl++", {KeyPress(Key::Plus, true)}, "add 1:00 (Ctrl++)"},
        {"Ctrl+Down", {KeyPress(Key::Down, true)}, "add -1:00 (Ctrl+Down)"},
        {"Ctrl+- held down", {KeyPress(Key::Minus, true, false, true)}, "add -1:00 (Ctrl+-)"},
        {"Ctrl+H", {KeyPress(Key::H, true)}, "hold (Ctrl+H)"},
        {"Ctrl+H held down", {KeyPress(Key::H, true, false, true)}, ""},
        {"Ctrl+Shift+E once", {KeyPress(Key::E, true, true)}, ""},
        {"Ctrl+Shift+E twice",
         {KeyPress(Key::E, true, true), KeyPress(Key::E, true, true)},
         "end (Ctrl+Shift+E twice)"},
        {"Ctrl+Shift+E held down",
         {KeyPress(Key::E, true, true), KeyPress(Key::E, true, true, true)},
         ""},
        {"Ctrl+E twice", {KeyPress(Key::E, true), KeyPress(Key::E, true)}, ""},
        {"Up, +, Down, -, H, E without Ctrl",
         {KeyPress(Key::Up, false), KeyPress(Key::Plus, false), KeyPress(Key::Down, false),
          KeyPress(Key::Minus, false), KeyPress(Key::H, false), KeyPress(Key::E, false, true),
          KeyPress(Key::E, false, true)},
         ""},
        {"Ctrl with another key", {KeyPress(Key::Space, true), KeyPress(Key::Other, true)}, ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CommandTaken(c.presses), c.taken) << c.what;
    }
    ForgetBreakCommands();
}

// The show's own keys go on to the show: the crew's keys do not take them.
TEST(CrewKeys, LeaveTheShowsKeysAlone) {
    for (const platform::WindowEvent& event :
         {KeyPress(Key::Escape, false), KeyPress(Key::Escape, true), KeyPress(Key::Up, false),
          KeyPress(Key::E, false, true)}) {
        EXPECT_FALSE(HandleCrewKey(event));
    }
    ForgetBreakCommands();
}

}  // namespace
