// Physical keys of the window host (SDL scancodes, the same place on every keyboard layout) as the
// engine's virtual-key codes, so W, A, S and D stay where they are on AZERTY or Dvorak.
#pragma once

namespace quarnel {

class KeyMap {
public:
    static constexpr int escape = 0x1B; // ends the program; never reaches the engine

    virtual ~KeyMap() = default;

    // The window host for every key event: the virtual-key code of an SDL scancode, or 0 for a
    // key that has none (such keys are not passed on).
    static int virtualKey(int scancode);
};

} // namespace quarnel
