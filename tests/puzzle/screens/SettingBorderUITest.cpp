/*
 * Opens the settings dialog on a hand-built template under the simulated host. One test reopens it
 * in quick succession and counts the advert overlays the host puts up. The parameterised one
 * writes the switch states into the player record, opens the dialog, presses each switch, then
 * closes and reopens it. The record and the widgets are compared after each press, so a switch
 * that changes just one of the two fails.
 */
#include "puzzle/screens/SettingBorderUI.h"

#include "ScreenFixture.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/device/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "platform/sim/SimHost.h"
#include "puzzle/screens/LocalizedText.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

struct SwitchCase {
    bool musicOn, soundOn;
};

// The dialog's switches on a bare template: two marks and two term texts.
class SettingBorderUITest : public ScreenFixture, public testing::WithParamInterface<SwitchCase> {
protected:
    // The base class has already selected the host and the World member already exists when this
    // body runs. The language is fixed to Chinese because the test compares the texts with 开 and
    // 关.
    SettingBorderUITest() {
        engine::Localization::Current().SetLanguage("zh");
        engine::ResourceTable::Instance().RegisterTemplate("SettingBorderUI", [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("SettingBorderUI", parent);
            auto* popup = root->gameObject().AddComponent<SettingBorderUI>();
            popup->musicOn = &engine::RectTransform::Create("MusicOn", &root->transform())->gameObject();
            popup->voiceOn = &engine::RectTransform::Create("VoiceOn", &root->transform())->gameObject();
            auto term = [&](const char* name) {
                engine::GameObject& object =
                    engine::RectTransform::Create(name, &root->transform())->gameObject();
                object.AddComponent<engine::Text>();
                return object.AddComponent<LocalizedText>();
            };
            popup->txtMusic = term("TxtMusic");
            popup->txtVoice = term("TxtVoice");
            return &root->gameObject();
        });
    }
    // Reads the text on screen rather than the term key, so the translation is checked as well as
    // the key.
    static std::string Shown(LocalizedText* term) { return term->GetComponent<engine::Text>()->text; }

    // Declared here, the world is built after the base class has set the data folder and host, and
    // destroyed before the base class removes them.
    engine::World world;
};

TEST_F(SettingBorderUITest, OpeningTwiceInAMinuteShowsOneAdvertAtMost) {
    auto* host = dynamic_cast<SimHost*>(HostPlugin::Current());
    ASSERT_NE(host, nullptr);
    OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::TryInstance();
    int adverts = 0;
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        popups->ShowDialog<SettingBorderUI>();
        world.Step(0.02f);
        if (SimAdOverlay* ad = host->adOverlay()) {
            ++adverts;
            // The overlay is destroyed once counted; left alive, it would be counted again at the
            // next opening.
            world.Destroy(&ad->gameObject());
        }
        popups->Pooled("SettingBorderUI")->Close();
        // 30 frames of 0.02 s let 0.6 s pass, so the three openings fall within two seconds.
        for (int frame = 0; frame < 30; ++frame) world.Step(0.02f);
    }
    EXPECT_EQ(adverts, 1) << "the settings advert is the frequency-capped one";
}

TEST_P(SettingBorderUITest, OpensOnTheRecordsSwitchesAndOnePressFlipsEach) {
    const SwitchCase c = GetParam();
    UserGameData& user = UserGameDataManager::Instance().data;
    user.isMusicOn = c.musicOn;
    user.isSoundOn = c.soundOn;

    SettingBorderUI* dialog = OrvoFramework::PopupManager::Instance().ShowDialog<SettingBorderUI>();
    ASSERT_NE(dialog, nullptr);
    world.Step(0.02f);
    EXPECT_EQ(dialog->musicOn->activeSelf(), c.musicOn);
    EXPECT_EQ(dialog->voiceOn->activeSelf(), c.soundOn);
    EXPECT_EQ(dialog->txtMusic->term(), SettingBorderUI::SwitchTerm(c.musicOn));
    EXPECT_EQ(dialog->txtVoice->term(), SettingBorderUI::SwitchTerm(c.soundOn));
    EXPECT_EQ(Shown(dialog->txtMusic.Get()), c.musicOn ? "开" : "关");

    dialog->OnMusic();
    EXPECT_EQ(user.isMusicOn, !c.musicOn);
    EXPECT_EQ(user.isSoundOn, c.soundOn) << "the music switch leaves sound effects alone";
    EXPECT_EQ(dialog->musicOn->activeSelf(), !c.musicOn);
    EXPECT_EQ(Shown(dialog->txtMusic.Get()), c.musicOn ? "关" : "开");

    dialog->OnVoice();
    EXPECT_EQ(user.isSoundOn, !c.soundOn);
    EXPECT_EQ(dialog->voiceOn->activeSelf(), !c.soundOn);
    EXPECT_EQ(dialog->txtVoice->term(), SettingBorderUI::SwitchTerm(!c.soundOn));

    // Reopened, it shows the stored state again rather than what it showed last.
    dialog->ClickClose();
    world.Step(0.5f);
    // The press left music at the opposite value in both record and dialog. Putting the record
    // back makes them differ: for {true, true} the dialog last showed off, and must now show on.
    user.isMusicOn = c.musicOn;
    OrvoFramework::PopupManager::Instance().ShowDialog<SettingBorderUI>();
    world.Step(0.02f);
    EXPECT_EQ(dialog->musicOn->activeSelf(), c.musicOn);
    EXPECT_EQ(dialog->txtMusic->term(), SettingBorderUI::SwitchTerm(c.musicOn));
}

// The two mixed cases catch a dialog that swaps music and sound.
INSTANTIATE_TEST_SUITE_P(Switches, SettingBorderUITest,
                         testing::Values(SwitchCase{true, true}, SwitchCase{false, true},
                                         SwitchCase{true, false}, SwitchCase{false, false}));

}  // namespace
