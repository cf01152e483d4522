#pragma once
// A test's own data folder and a simulated phone host (cash edition unless told otherwise), shared by the
// screen tests. Derive the fixture from it and declare the World after it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "framework/Framework.h"
#include "framework/SaveStoreService.h"
#include "platform/HostPlugin.h"

class ScreenFixture : public testing::Test {
protected:
    explicit ScreenFixture(bool cashEdition = true) {
        // One folder of this process's own: a parameterised test's name holds a '/', which would make a
        // folder inside a folder that the clean-up below leaves behind.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        _dir = std::filesystem::temp_directory_path() /
               ("honeycomb_screens_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        OrvoFramework::SetDataDir(_dir.string());
        OrvoFramework::SaveStoreService::Reset();
        HostSettings host;
        host.dataDir = _dir.string();
        host.redPackEdition = cashEdition;
        HostPlugin::Select("sim", host);
    }
    ~ScreenFixture() override {
        HostPlugin::SetCurrent(nullptr);
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }

    std::filesystem::path _dir;
};
