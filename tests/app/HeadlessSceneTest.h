#pragma once
// A scene test on a headless 720 x 1280 device, with a data folder of the test's own and the simulated
// phone host in the cash edition (ScreenFixture), Chinese texts. With HONEYCOMB_SHOT_DIR set, Shot keeps
// the frames there as PNG files.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/GraphicsDevice.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/device/Localization.h"
#include "puzzle/screens/ScreenFixture.h"

class HeadlessSceneTest : public ScreenFixture {
protected:
    HeadlessSceneTest() {
        engine::Localization::Current().SetLanguage("zh");
        engine::Screen::SetSize(720, 1280);
    }

    void StepFor(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 1.f / 60) world.Step(1.f / 60);
    }
    void Shot(const char* name) {
        _device->Clear(engine::Color::Black());
        engine::RenderFrame(*_device);
        if (const char* dir = std::getenv("HONEYCOMB_SHOT_DIR"))
            _device->SavePng((std::filesystem::path(dir) / name).string());
    }

    std::unique_ptr<engine::GraphicsDevice> _device = engine::GraphicsDevice::CreateHeadless(720, 1280);
    engine::World world;
};
