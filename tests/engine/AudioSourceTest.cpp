/*
 * Checks AudioSource and the process-wide Audio device, once in silent mode and twice on a real
 * device where one can be opened. Clips come from Audio::LoadClip and are assigned to sources
 * living in a World. Since the device and the log sink are shared by all tests, the fixture resets
 * both before and after each one. The device has to be opened before a clip is loaded, because
 * that decides whether the clip gets samples.
 */
#include "engine/AudioSource.h"

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {


// Each test starts with the device closed and a folder holding "tone.wav" (0.5 s) and "noise.txt".
class AudioSourceTest : public testing::Test {
protected:
    void SetUp() override {
        // A device left open by earlier code would make the test's own open call meaningless.
        Audio::Close();
        // The test's name is part of the folder, so tests running side by side do not delete each
        // other's files.
        dir =
            std::filesystem::temp_directory_path() /
            ("honeycomb_audio_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        tone = (dir / "tone.wav").string();
        testsupport::WriteToneWav(tone, 0.5f);
        std::ofstream(dir / "noise.txt") << "not a sound";
        log::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures the fixture, so it must go before the fixture is destroyed.
        log::SetSink({});
        Audio::Close();
        std::filesystem::remove_all(dir);
    }

    std::vector<std::string> lines;
    std::filesystem::path dir;
    std::string tone;
};

}  // namespace

TEST_F(AudioSourceTest, SilentModeAcceptsEveryCall) {
    Audio::OpenSilent();
    EXPECT_FALSE(Audio::Open());  // stays silent until closed
    auto clip = Audio::LoadClip(tone);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_FALSE(clip->hasSamples());
    // Loading the same path twice gives the same clip object.
    EXPECT_EQ(Audio::LoadClip(tone), clip);
    EXPECT_EQ(Audio::LoadClip((dir / "missing.wav").string()), nullptr);

    World world;
    auto* music = world.CreateObject("music")->AddComponent<AudioSource>();
    music->clip = clip;
    music->loop = true;
    music->Play();
    // In silent mode even a looping source that was just told to play reports that it is not
    // playing.
    EXPECT_FALSE(music->isPlaying());
    music->SetMute(true);
    // Above the range: 2 is stored as 1.
    music->SetVolume(2);
    EXPECT_EQ(music->volume(), 1);
    music->Pause();
    music->UnPause();
    music->PlayOneShot(clip, 0.5f);
    // A null clip and the second Stop below must pass without a log line, as the count at the end
    // shows.
    music->PlayOneShot(nullptr);
    music->Stop();
    music->Stop();
    EXPECT_EQ(lines.size(), 1u);  // only the missing file
}

TEST_F(AudioSourceTest, DeviceLoadsPlaysAndMutesPerSource) {
    if (!Audio::Open()) GTEST_SKIP() << "no audio device here";
    auto clip = Audio::LoadClip(tone);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->hasSamples());
    EXPECT_NEAR(clip->length(), 0.5f, 0.01f);
    EXPECT_EQ(Audio::LoadClip((dir / "noise.txt").string()), nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("noise.txt"), std::string::npos);

    World world;
    auto* music = world.CreateObject("music")->AddComponent<AudioSource>();
    auto* sounds = world.CreateObject("sounds")->AddComponent<AudioSource>();
    music->clip = clip;
    music->loop = true;
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    // One-shots overlap and run on a source without a clip of its own.
    sounds->PlayOneShot(clip);
    sounds->PlayOneShot(clip, 0.3f);

    music->SetMute(true);  // silenced, still running
    EXPECT_TRUE(music->isPlaying());
    music->Pause();
    EXPECT_FALSE(music->isPlaying());
    music->UnPause();
    EXPECT_TRUE(music->isPlaying());

    sounds->Stop();  // the other source's sounds only
    EXPECT_TRUE(music->isPlaying());
    music->gameObject().SetActive(false);
    EXPECT_FALSE(music->isPlaying());

    Audio::Close();  // clips kept here turn silent
    EXPECT_FALSE(clip->hasSamples());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenActivated) {
    if (!Audio::Open()) GTEST_SKIP() << "no audio device here";
    World world;
    GameObject* go = world.CreateObject("bgm");
    // Deactivated before the component is added, so clip, loop and playOnAwake are all set by the
    // time activation reads them.
    go->SetActive(false);
    auto* source = go->AddComponent<AudioSource>();
    source->clip = Audio::LoadClip(tone);
    source->loop = true;
    source->playOnAwake = true;
    source->Play();  // refused while inactive
    EXPECT_FALSE(source->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
}
