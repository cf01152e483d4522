/*
 * Runs the audio manager against a temporary asset folder and save store, and checks its two
 * sources, the clip lookup by key and the moment settings are saved. Settings flow from the stored
 * record into the sources when these are created, and from the setters into the record and the
 * sources at once. The store sees them again only when the world is paused. Playback expectations
 * are compared with whether a device could be opened, so the tests also hold on a machine without
 * sound.
 */
#include "framework/AudioManager.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "framework/AudioClipSetting.h"
#include "framework/AudioPlayer.h"
#include "framework/Framework.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OrvoFramework;

namespace {

// Its own data and asset folders: AudioClipSetting maps "bgm" and "other" to tones, and "lost" to a
// file that is not there. The audio device is opened afresh (silent when there is none).
class AudioManagerTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("honeycomb_fwaudio_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, such as a stored AudioDB record
        // that would change the starting settings.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets" / "config");
        std::filesystem::create_directories(dir / "assets" / "sound");
        testsupport::WriteToneWav(dir / "assets" / "sound" / "bgm.wav", 2.0f, 440);
        testsupport::WriteToneWav(dir / "assets" / "sound" / "other.wav", 2.0f, 660);
        std::ofstream(dir / "assets" / "config" / "AudioClipSetting.json")
            << R"({"audioClips": {"dic": [{"key": "bgm", "value": "bgm.wav"}, {"key": "other", "value": "other.wav"},
                   {"key": "bgm", "value": "other.wav"}, {"key": "lost", "value": "lost.wav"}]}})";
        oldAssetDir = engine::ResourceTable::Instance().assetDir();
        engine::ResourceTable::Instance().SetAssetDir((dir / "assets").string());
        SetDataDir((dir / "data").string());
        // Must follow SetDataDir: the store is shared by the whole process and would otherwise
        // still belong to the previous folder.
        SaveStoreService::Reset();
        engine::Audio::Close();
        audible = engine::Audio::Open();
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. Only Error lines are kept; warnings do not fail a test.
        engine::log::SetSink([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Error) errors.push_back(line);
        });
    }
    void TearDown() override {
        engine::log::SetSink({});
        engine::Audio::Close();
        // The store is let go before its folder is deleted below.
        SaveStoreService::Reset();
        SetDataDir(".");
        engine::ResourceTable::Instance().SetAssetDir(oldAssetDir);
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::string oldAssetDir;
    bool audible = false;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(AudioManagerTest, SourcesAtTheFirstFrameFollowTheStoredSettings) {
    AudioDB stored;
    stored.isMusicOn = false;
    stored.soundVolume = 0.25f;
    // Saved before the manager exists, so that the manager finds the record when it loads.
    ASSERT_TRUE(SaveStoreService::Store().SaveRecord("AudioDB", stored));
    engine::World world;
    AudioManager* audio = AudioManager::TryInstance();
    // Creating the manager does not create the sources; the first frame does, or an earlier
    // request to play, as the next test shows.
    EXPECT_EQ(audio->musicSource(), nullptr);
    world.Step(0.016f);
    ASSERT_NE(audio->musicSource(), nullptr);
    ASSERT_NE(audio->soundSource(), nullptr);
    EXPECT_TRUE(audio->musicSource()->loop);
    EXPECT_FALSE(audio->soundSource()->loop);
    // Music that is switched off shows up as mute, while its volume keeps the untouched default of
    // 1.
    EXPECT_TRUE(audio->musicSource()->mute());
    EXPECT_FALSE(audio->soundSource()->mute());
    EXPECT_FLOAT_EQ(audio->musicSource()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->soundSource()->volume(), 0.25f);
}

TEST_F(AudioManagerTest, MusicOffKeepsPlayingMutedAndTheSameClipDoesNotRestart) {
    engine::World world;
    AudioManager* audio = AudioManager::TryInstance();
    // No frame has run yet, so this call has to create the sources itself.
    audio->PlayMusic("bgm");
    engine::AudioSource* music = audio->musicSource();
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->clip);
    auto bgm = music->clip;
    EXPECT_EQ(bgm->name(), "bgm");  // the first entry with the key wins
    EXPECT_EQ(music->isPlaying(), audible);

    audio->SetMusicOn(false);
    EXPECT_TRUE(music->mute());
    // Off only mutes: the track goes on running, which lets it come back on without starting over.
    EXPECT_EQ(music->isPlaying(), audible);
    audio->SetMusicOn(true);
    EXPECT_FALSE(music->mute());
    EXPECT_EQ(music->clip, bgm);

    // A restart would set a paused track playing again.
    music->Pause();
    audio->PlayMusic("bgm");
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->clip, bgm);

    audio->PlayMusic("other");
    // A different key replaces the clip and starts it, even though the source was paused.
    EXPECT_EQ(music->clip->name(), "other");
    EXPECT_EQ(music->isPlaying(), audible);
}

TEST_F(AudioManagerTest, AMissingKeyPlaysNothingAndRaisesNoError) {
    engine::World world;
    AudioManager* audio = AudioManager::TryInstance();
    audio->PlayMusic("bgm");
    // An unknown key leaves the current track in place instead of stopping it.
    audio->PlayMusic("nothing");
    EXPECT_EQ(audio->musicSource()->clip->name(), "bgm");
    audio->PlaySound("nothing");
    // An empty clip pointer has to be accepted as quietly as an unknown key.
    audio->PlaySound(std::shared_ptr<engine::AudioClip>());
    EXPECT_TRUE(errors.empty());

    std::shared_ptr<engine::AudioClip> clip;
    EXPECT_FALSE(AudioClipSetting::Instance().audioClips.TryGetValue("nothing", clip));
    EXPECT_FALSE(AudioClipSetting::Instance().audioClips.TryGetValue("lost", clip));  // file gone
    EXPECT_FALSE(AudioClipSetting::Instance().audioClips.TryGetValue("BGM", clip));   // keys are exact
    EXPECT_TRUE(AudioClipSetting::Instance().audioClips.TryGetValue("other", clip));
    EXPECT_EQ(clip->name(), "other");
}

TEST_F(AudioManagerTest, SettersChangeTheRecordAndReachTheStoreOnlyAtPause) {
    engine::World world;
    AudioManager* audio = AudioManager::TryInstance();
    world.Step(0.016f);
    audio->SetSoundOn(false);
    // Out of range on purpose: 1.7 is clamped to 1.0 in the source and, as the stored record shows
    // later, in the record too.
    audio->SetMusicVolume(1.7f);
    audio->SetSoundVolume(0.5f);
    EXPECT_TRUE(audio->soundSource()->mute());
    EXPECT_FLOAT_EQ(audio->musicSource()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->SoundVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->soundSource()->volume(), 0.5f);
    // Three setters have run and there is still no row, so moving a volume slider does not write
    // to the store at each step.
    EXPECT_FALSE(SaveStoreService::Store().Has("AudioDB"));

    world.SetPaused(true);
    AudioDB stored;
    ASSERT_EQ(SaveStoreService::Store().LoadRecord("AudioDB", stored), engine::LoadResult::Loaded);
    EXPECT_TRUE(stored.isMusicOn);
    EXPECT_FALSE(stored.isSoundOn);
    EXPECT_FLOAT_EQ(stored.musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(stored.soundVolume, 0.5f);
}

TEST_F(AudioManagerTest, AudioPlayerPlaysItsKeyEachTimeItBecomesActive) {
    engine::World world;
    engine::GameObject* object = world.CreateObject("player");
    // Inactive while the component is added and filled in; otherwise it would become active before
    // its key and playOnAwake are set.
    object->SetActive(false);
    auto* player = object->AddComponent<AudioPlayer>();
    player->type = AudioPlayer::AudioType::Music;
    player->audioName = "other";
    player->playOnAwake = true;
    // Activation plays at once, with no frame step in between.
    object->SetActive(true);
    AudioManager* audio = AudioManager::TryInstance();
    ASSERT_NE(audio->musicSource(), nullptr);
    EXPECT_EQ(audio->musicSource()->clip->name(), "other");

    player->playOnAwake = false;
    player->audioName = "bgm";
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(audio->musicSource()->clip->name(), "other");
    // An explicit Play ignores playOnAwake, which is still false here.
    player->Play();
    EXPECT_EQ(audio->musicSource()->clip->name(), "bgm");
}
