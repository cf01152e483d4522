#pragma once
// Test helper: sets the screen size and safe area for one test and puts the defaults back afterwards, so
// that other tests see the 720 × 1280 screen.

#include "engine/Screen.h"

namespace fwtest {

class ScopedScreen {
public:
    ScopedScreen(int width, int height) { engine::Screen::SetSize(width, height); }
    ~ScopedScreen() {
        engine::Screen::SetSize(720, 1280);
        engine::Screen::SetSafeArea({});
    }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;
};

}  // namespace fwtest
