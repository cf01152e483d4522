// The tests' main: every test binary runs headless and silent, and finds the built assets, whether
// started by ctest or by hand. Values already in the environment win.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("HONEYCOMB_ASSET_DIR", HONEYCOMB_TEST_ASSET_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
