// The window's settings file: what is written reads back the same, a damaged file keeps the
// defaults of what was bad and says where, keys are read by the names players use, and the
// mouse's sensitivity and inversion scale what the engine is given.
#include "host/MouseScale.h"
#include "host/Settings.h"

#include "HostTestSupport.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace quarnel {
namespace {

// The round trip is judged by text(): the saved and the loaded settings must print the same, so a
// field that text() leaves out would need its own check.
TEST(Settings, WhatIsSavedReadsBackTheSame) {
    test::TempDir dir;
    const std::string path = dir.file("config/quarnel/settings.toml"); // folders made on the way
    Settings changed;
    changed.scale = 3;
    changed.fullscreen = true;
    changed.width = 320;
    changed.height = 200;
    changed.brightnessStep = -2;
    changed.overlay = true;
    changed.lightMaps = false;
    changed.mouseLook = true;
    changed.sensitivity = 0.25f;
    changed.invertMouse = true;
    changed.keys[static_cast<int>(Settings::Action::WalkForward)] = {SDL_SCANCODE_UP, SDL_SCANCODE_W};
    // Up is LookDown's default key, so it is taken away here now that WalkForward has it. A key
    // named under two actions draws a warning on loading, as the Q case further down shows. The
    // empty list must survive the round trip too.
    changed.keys[static_cast<int>(Settings::Action::LookDown)] = {};
    std::string error;
    ASSERT_TRUE(changed.save(path, &error)) << error;
    Settings read;
    std::ostringstream warnings;
    EXPECT_TRUE(read.load(path, warnings)) << warnings.str();
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(read.text(), changed.text());
    EXPECT_EQ(read.actionFor(SDL_SCANCODE_UP), Settings::Action::WalkForward);
    // 0.25 has an exact binary form, so the value read from decimal text can be compared without a
    // tolerance.
    EXPECT_EQ(read.sensitivity, 0.25f);
    EXPECT_NE(test::readFile(path).find("walk_forward = \"Up, W\""), std::string::npos) << test::readFile(path);
}

// A missing file counts as success, unlike a damaged one, for which load returns false.
// Action::Count is the answer for a key bound to nothing, here F5.
TEST(Settings, AMissingFileIsTheDefaultsAndFine) {
    test::TempDir dir;
    Settings settings;
    std::ostringstream warnings;
    EXPECT_TRUE(settings.load(dir.file("none.toml"), warnings));
    EXPECT_EQ(settings.text(), Settings().text());
    EXPECT_EQ(settings.actionFor(SDL_SCANCODE_W), Settings::Action::WalkForward);
    EXPECT_EQ(settings.actionFor(SDL_SCANCODE_F12), Settings::Action::Screenshot);
    EXPECT_EQ(settings.actionFor(SDL_SCANCODE_F5), Settings::Action::Count);
}

TEST(Settings, WhatIsWrongKeepsItsDefaultAndIsReportedAtItsPlace) {
    struct Case {
        const char* text;
        const char* warning; // the start of the one warning, after "FILE:"
        const char* kept;    // a line of text() that shows the default was kept
        const char* taken;   // a line of text() from the good part of the file; empty: none
    };
    // The place is line:column, counted from 1, and points at the value, not the key: in
    // walk_forward = "Upp" the opening quote is character 16. This holds even where the name is at
    // fault, as with walk at 2:8. When two actions claim Q, the earlier line keeps it and quit
    // falls back to Escape.
    const Case cases[] = {
        {"[window]\nscale = 2\nfullscreen = tru\n", "3:", "scale = 1", ""}, // no TOML: all defaults
        {"[keys]\nwalk_forward = \"Upp\"\nquit = \"Q\"\n", "2:16: warning: 'Upp' names no key",
         "walk_forward = \"W\"", "quit = \"Q\""},
        {"[mouse]\nsensitivity = 50.0\ninvert = true\n", "2:15: warning: 'sensitivity' must be",
         "sensitivity = 0.5", "invert = true"},
        {"[picture]\nbrightness = 6\noverlay = true\n", "2:14: warning: 'brightness' must be",
         "brightness = 0", "overlay = true"},
        {"[window]\nsize = \"641x400\"\n", "2:8: warning: 'size' must be", "size = \"640x400\"", ""},
        {"[keys]\nwalk = \"W\"\n", "2:8: warning: 'walk' is no action", "walk_forward = \"W\"", ""},
        {"[keys]\nwalk_forward = \"Q\"\nquit = \"Q\"\n", "3:8: warning: Q is bound to 'walk_forward' already",
         "quit = \"Escape\"", "walk_forward = \"Q\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        const std::string path = dir.file("settings.toml");
        test::writeFile(path, c.text);
        Settings settings;
        std::ostringstream warnings;
        // False means that something was reported, not that nothing was loaded: the good lines of
        // the same file still take effect.
        EXPECT_FALSE(settings.load(path, warnings));
        const std::string said = warnings.str();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(said.rfind(path + ":" + c.warning, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // The newlines on both sides make this a whole-line match, so "scale = 1" is not found
        // inside "scale = 10".
        EXPECT_NE(settings.text().find(std::string("\n") + c.kept + "\n"), std::string::npos) << settings.text();
        if (*c.taken != '\0') {
            EXPECT_NE(settings.text().find(std::string("\n") + c.taken + "\n"), std::string::npos)
                << settings.text();
        }
        EXPECT_EQ(test::readFile(path), c.text) << "reading leaves the file as it was";
    }
}

TEST(Settings, AFileThatDoesNotParseKeepsEveryDefault) {
    test::TempDir dir;
    const std::string path = dir.file("settings.toml");
    test::writeFile(path, "[window]\nscale = 2\n[mouse\ninvert = true\n");
    Settings settings;
    std::ostringstream warnings;
    EXPECT_FALSE(settings.load(path, warnings));
    EXPECT_EQ(warnings.str().rfind(path + ":3:", 0), 0u) << warnings.str();
    EXPECT_EQ(settings.text(), Settings().text());
}

TEST(Settings, KeysAreReadByTheNamesPlayersUse) {
    struct Case {
        const char* name;
        int scancode;
    };
    // Case does not matter, and the page keys are read with or without a space. An unknown or
    // empty name gives 0, SDL's code for no key.
    const Case cases[] = {{"W", SDL_SCANCODE_W},        {"w", SDL_SCANCODE_W},
                          {"Left", SDL_SCANCODE_LEFT},  {"F12", SDL_SCANCODE_F12},
                          {"Space", SDL_SCANCODE_SPACE}, {"Page Up", SDL_SCANCODE_PAGEUP},
                          {"PageDown", SDL_SCANCODE_PAGEDOWN}, {"Nope", 0}, {"", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::scancodeOf(c.name), c.scancode) << c.name;
        if (c.scancode != 0) {
            // The name given for a key must itself be readable, whichever spelling led to the key.
            EXPECT_EQ(Settings::scancodeOf(Settings::keyName(c.scancode)), c.scancode) << c.name;
        }
    }
}

// A list in the file replaces the action's default keys instead of adding to them, so W is left
// without an action. LookDown loses Up without a warning, because the file itself names Up only
// once.
TEST(Settings, ABoundKeyIsTakenFromTheActionThatHadItByDefault) {
    test::TempDir dir;
    const std::string path = dir.file("settings.toml");
    test::writeFile(path, "[keys]\nwalk_forward = \"Up\"\n");
    Settings settings;
    std::ostringstream warnings;
    ASSERT_TRUE(settings.load(path, warnings)) << warnings.str();
    EXPECT_EQ(settings.actionFor(SDL_SCANCODE_UP), Settings::Action::WalkForward);
    EXPECT_EQ(settings.actionFor(SDL_SCANCODE_W), Settings::Action::Count) << "W walks no more";
    EXPECT_TRUE(settings.keys[static_cast<int>(Settings::Action::LookDown)].empty());
}

TEST(MouseScale, SensitivityAndInversionChangeTheTurnPerPixel) {
    struct Case {
        float degreesPerPixel;
        bool invert;
        int dx, dy;
        int unitsX, unitsY; // the engine's half degrees
    };
    // Units are pixels times degrees per pixel times 2: 40 pixels at 1.0 give 80, and 10 at 0.25
    // give 5. Inversion flips the sign of y only, so -3, 7 at 2.0 becomes -12, -28.
    const Case cases[] = {
        {0.5f, false, 40, -10, 40, -10}, {1.0f, false, 40, -10, 80, -20}, {0.25f, false, 40, 10, 20, 5},
        {0.5f, true, 40, -10, 40, 10},   {2.0f, true, -3, 7, -12, -28},
    };
    for (const Case& c : cases) {
        // Each case gets a new MouseScale, since fractions carried over from an earlier call could
        // change the result.
        MouseScale scale(c.degreesPerPixel, c.invert);
        int x = 0;
        int y = 0;
        scale.scale(c.dx, c.dy, x, y);
        EXPECT_EQ(x, c.unitsX) << c.degreesPerPixel << " " << c.invert;
        EXPECT_EQ(y, c.unitsY) << c.degreesPerPixel << " " << c.invert;
    }
    // Slow movements add up: ten one-pixel moves at 0.05 degrees a pixel are one half degree.
    MouseScale slow(0.05f, false);
    // One pixel at 0.05 is 0.1 unit, too little for a whole number, so the same object has to keep
    // the remainder between calls. Only the sum is checked, not which call delivers the unit.
    int total = 0;
    for (int i = 0; i < 10; ++i) {
        int x = 0;
        int y = 0;
        slow.scale(1, 0, x, y);
        total += x;
    }
    EXPECT_EQ(total, 1);
}

} // namespace
} // namespace quarnel
