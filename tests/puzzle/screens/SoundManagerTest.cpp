/*
 * Checks the sound manager against the real clip table and player record. Effects and music are
 * judged by the manager's own counters of started sounds, so nothing has to be heard. The switch
 * test looks at both ends of a setting: the mute flag of the audio source and the stored value.
 */
#include "puzzle/screens/SoundManager.h"

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "engine/World.h"
#include "puzzle/screens/SoundDataService.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

class SoundManagerTest : public ScreenFixture {
protected:
    engine::World world;
};

TEST_F(SoundManagerTest, EveryKeyTheGamePlaysHasAClip) {
    const SoundType played[] = {
        SoundType::btn,
        SoundType::btn_negative,
        SoundType::game_over,
        SoundType::common_getItem,
        SoundType::game_puzzlesCatch,
        SoundType::game_puzzlesPut,
        SoundType::lotsEliminate1,
        SoundType::lotsEliminate2,
        SoundType::lotsEliminate3,
        SoundType::lotsEliminate4,
        SoundType::refreshTopScore,
        SoundType::redFly,
        SoundType::getRed,
        SoundType::score_add,
        SoundType::new_game,
        SoundType::combo0,
        SoundType::combo5,
        SoundType::combo9,
    };
    // The lookup goes through the type's name, so a clip whose key differs from that name fails
    // here.
    for (SoundType type : played)
        EXPECT_NE(SoundDataService::Instance().sounds.Find(SoundTypeName(type)), nullptr)
            << SoundTypeName(type);
}

TEST_F(SoundManagerTest, UnknownKeyPlaysNothing) {
    SoundManager* sounds = SoundManager::TryInstance();
    sounds->PlaySound(std::string_view("no_such_sound"));
    // A cast value stands for a type with no clip; it must be ignored just like an unknown string.
    sounds->PlaySound(SoundType(99));
    EXPECT_EQ(sounds->soundPlayCount(), 0);
    sounds->PlaySound(SoundType::btn);
    // The count moving to 1 shows that the zero above came from the keys, not from a dead counter.
    EXPECT_EQ(sounds->soundPlayCount(), 1);
}

TEST_F(SoundManagerTest, AskingForTheSameMusicTwiceDoesNotRestartIt) {
    SoundManager* sounds = SoundManager::TryInstance();
    sounds->PlayMusic(SoundType::BGM);
    // The same track asked for by name instead of by type must still be recognised as already
    // playing.
    sounds->PlayMusic(std::string_view("BGM"));
    EXPECT_EQ(sounds->musicStartCount(), 1);
    sounds->PlayMusic(SoundType::BGM_gaming);
    EXPECT_EQ(sounds->musicStartCount(), 2);
    sounds->PlayMusic(std::string_view("missing"));
    EXPECT_EQ(sounds->musicSource()->clip->name(), "BGM_gaming") << "a missing key leaves the music playing";
}

TEST_F(SoundManagerTest, SwitchesMuteTheirChannelAndAreStoredInThePlayerRecord) {
    SoundManager* sounds = SoundManager::TryInstance();
    sounds->SetTurnOnSound(false);
    EXPECT_TRUE(sounds->soundSource()->mute());
    EXPECT_FALSE(sounds->musicSource()->mute());
    EXPECT_FALSE(UserGameDataManager::Instance().data.isSoundOn);
    sounds->SetTurnOnMusic(false);
    // Sound goes back on while music stays off, which shows that neither switch drags the other
    // along.
    sounds->SetTurnOnSound(true);
    EXPECT_TRUE(sounds->musicSource()->mute());
    EXPECT_FALSE(sounds->soundSource()->mute());
    EXPECT_FALSE(sounds->IsTurnOnMusic());
    EXPECT_TRUE(UserGameDataManager::Instance().data.isSoundOn);
}

}  // namespace
