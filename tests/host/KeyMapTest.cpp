/*
 * Checks KeyMap::virtualKey, which turns an SDL scancode into the key code the engine works with.
 * A table covers the named keys, a loop the letters and single lines the digits; the last test
 * fixes zero as the answer for keys that have no code.
 */
#include "host/KeyMap.h"
#include "engine/Action.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(KeyMap, TheEngineKeysComeFromTheirPhysicalPlaces) {
    const std::pair<SDL_Scancode, int> keys[] = {
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_S, Key::S},
        {SDL_SCANCODE_D, Key::D},
        {SDL_SCANCODE_LEFT, Key::Left},
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_RIGHT, Key::Right},
        {SDL_SCANCODE_DOWN, Key::Down},
        {SDL_SCANCODE_PAGEUP, Key::PageUp},
        {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_F6, 0x75},
        {SDL_SCANCODE_ESCAPE, KeyMap::escape},
    };
    for (const auto& [scancode, code] : keys) {
        EXPECT_EQ(KeyMap::virtualKey(scancode), code) << "scancode " << scancode;
    }
}

TEST(KeyMap, LettersAndDigitsAreTheirCharacterCodes) {
    // SDL numbers its letter scancodes in alphabetical order, so one offset walks both sides: i =
    // 22 pairs SDL_SCANCODE_W with 'W'.
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_A + i), 'A' + i);
    }
    // SDL places 0 after 9, while the character '0' comes before '1', so one offset cannot serve
    // all ten digits.
    EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_1), '1');
    EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_9), '9');
    EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_0), '0');
}

TEST(KeyMap, KeysWithoutAVirtualCodeGiveZero) {
    EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_F13), 0);
    EXPECT_EQ(KeyMap::virtualKey(SDL_SCANCODE_AUDIOPLAY), 0);
}

} // namespace
} // namespace quarnel
