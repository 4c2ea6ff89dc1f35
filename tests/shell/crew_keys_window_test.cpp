// The crew's keys as the window system hands them over: SDL's key events,
// with either Ctrl and either Shift, the keypad's + and -, and a key held
// down, read as the show's events and taken as its commands.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/crew_commands.h"
#include "platform/window/window.h"
#include "shell/crew_keys.h"

namespace {

SDL_Event KeyDown(SDL_Keycode key, Uint16 mod, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

// The next key press the window system gives, handed to the crew's keys.
// An empty poll does not mean an empty queue (SDL ends each round of
// polling once), so it asks a few times.
bool NextKeyPress(platform::WindowEvent* event) {
    for (int polls = 0; polls < 100; ++polls) {
        if (platform::PollEvent(event) && event->kind == platform::EventKind::KeyDown) return true;
    }
    return false;
}

TEST(CrewKeysWindow, SdlKeysBecomeTheCrewsCommands) {
    std::string error;
    ASSERT_TRUE(platform::OpenWindowSystem(&error)) << error;
    const struct {
        SDL_Event press;
        platform::Key key;
        bool ctrl, shift, repeat;
        const char* taken;
    } kCases[] = {
        {KeyDown(SDLK_UP, KMOD_LCTRL), platform::Key::Up, true, false, false, "add 1:00 (Ctrl+Up)"},
        {KeyDown(SDLK_EQUALS, KMOD_RCTRL), platform::Key::Plus, true, false, false,
         "add 1:00 (Ctrl++)"},
        {KeyDown(SDLK_KP_PLUS, KMOD_LCTRL | KMOD_NUM), platform::Key::Plus, true, false, false,
         "add 1:00 (Ctrl++)"},
        {KeyDown(SDLK_KP_MINUS, KMOD_RCTRL, true), platform::Key::Minus, true, false, true,
         "add -1:00 (Ctrl+-)"},
        {KeyDown(SDLK_DOWN, KMOD_LCTRL | KMOD_CAPS), platform::Key::Down, true, false, false,
         "add -1:00 (Ctrl+Down)"},
        {KeyDown(SDLK_h, KMOD_LCTRL), platform::Key::H, true, false, false, "hold (Ctrl+H)"},
        {KeyDown(SDLK_e, KMOD_RCTRL | KMOD_LSHIFT), platform::Key::E, true, true, false, ""},
        {KeyDown(SDLK_e, KMOD_LCTRL | KMOD_RSHIFT), platform::Key::E, true, true, false,
         "end (Ctrl+Shift+E twice)"},
        {KeyDown(SDLK_UP, KMOD_LALT), platform::Key::Up, false, false, false, ""},
        {KeyDown(SDLK_h, KMOD_NONE), platform::Key::H, false, false, false, ""},
    };
    ForgetCrewKeys();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.taken);
        ForgetBreakCommands();
        SDL_Event press = c.press;
        ASSERT_EQ(SDL_PushEvent(&press), 1) << SDL_GetError();
        platform::WindowEvent event;
        ASSERT_TRUE(NextKeyPress(&event));
        EXPECT_EQ(event.key, c.key);
        EXPECT_EQ(event.ctrl, c.ctrl);
        EXPECT_EQ(event.shift, c.shift);
        EXPECT_EQ(event.repeat, c.repeat);
        HandleCrewKey(event);
        // Without a break the frame refuses it and says so, key and all.
        ApplyBreakCommands(0.0f, 0.0f);
        const std::string said = LastBreakCommandSaid();
        EXPECT_EQ(said.substr(0, said.find(" refused")), c.taken);
    }
    ForgetBreakCommands();
    ForgetCrewKeys();
}

}  // namespace
