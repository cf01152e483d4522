/*
 * Gives each test a fresh data folder, a recording host and a world in which the end-of-game
 * popups can be opened. SetUp prepares folder, host and templates before it creates the session
 * objects, and TearDown detaches the host before the folder goes. Tests then act through session,
 * screen and popups(), move time with StepFor, and read the outcome from the save data or from the
 * calls the host has noted.
 */
#pragma once
// A world with the game scene's session objects and bare templates of the game-over and revival popups
// (texts and controls, no art), on a phone host that records the ad calls and never plays a video by
// itself. Shared by the two popups' tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/Framework.h"
#include "framework/PopupManager.h"
#include "framework/SaveStoreService.h"
#include "platform/HostPlugin.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"
#include "puzzle/session/GameDataManager.h"

namespace endgame_test {

/// A phone host: every call is recorded with its first string argument; videos are always ready and
/// the edition is the cash one when `cashEdition`. No ad event is sent unless a test sends it.
class PhoneHost : public HostPlugin {
public:
    struct Call {
        std::string method, argument;
    };
    std::vector<Call> calls;
    bool cashEdition = true;

    // Methods not listed here get an empty HostValue, so code under test sees no answer from them.
    static HostValue Answer(const std::string& method, bool cash) {
        if (method == "IsVideoReady") return true;
        if (method == "IsRedPackVersion") return cash;
        return {};
    }
    // The first parameter is ignored. A call with no arguments, or whose first one is not a
    // string, is stored with an empty argument.
    HostValue Call(const std::string&, const std::string& method,
                   const std::vector<HostValue>& args) override {
        const std::string* text = args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
        calls.push_back({method, text ? *text : ""});
        return Answer(method, cashEdition);
    }
    // Both texts must match exactly; an empty argument also counts the calls that carried no
    // string.
    int Count(const std::string& method, const std::string& argument) const {
        // The word struct is needed: inside this class the method Call hides the type of the same
        // name.
        return int(std::count_if(calls.begin(), calls.end(), [&](const struct Call& c) {
            return c.method == method && c.argument == argument;
        }));
    }
};

class EndGamePopupTest : public testing::Test {
protected:
    static constexpr float kFrame = 1.f / 50;

    void SetUp() override {
        // The folder is named after the test alone, without its suite, so tests of the same name
        // share a path. It is wiped first because an aborted run may have left saves behind.
        _dir = std::filesystem::temp_directory_path() /
               ("honeycomb-endgame-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(_dir);
        // The folder is set before the store is reset, so that saves made from here on belong to
        // this test.
        OrvoFramework::SetDataDir(_dir.string());
        OrvoFramework::SaveStoreService::Reset();
        auto phone = std::make_unique<PhoneHost>();
        // The plain pointer is taken before ownership moves to HostPlugin. It stays usable until
        // TearDown replaces the host.
        host = phone.get();
        HostPlugin::SetCurrent(std::move(phone));
        RegisterTemplates();

        // Both session components sit on one object, and come after the host and the templates so
        // that these are in place when they start.
        engine::GameObject* game = world.CreateObject("GameManager");
        session = game->AddComponent<GameDataManager>();
        screen = game->AddComponent<GameUIManager>();
    }
    void TearDown() override {
        // From here on host must not be used. The world is a member and is destroyed only after
        // this method, so its objects go away with no host set.
        HostPlugin::SetCurrent(nullptr);
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }

    void StepFor(float seconds) {
        // The small margin absorbs float rounding: for 0.1 seconds the sum after five frames may
        // fall just short of 0.1, and without the margin a sixth frame would run.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
    }
    Puzzle::GameSaveData& save() { return Puzzle::GameSaveDataManager::Instance().data; }
    // Dereferences without a check, so the popup manager has to exist by the time a test calls
    // this.
    OrvoFramework::PopupManager& popups() { return *OrvoFramework::PopupManager::TryInstance(); }

    PhoneHost* host = nullptr;
    engine::World world;
    GameDataManager* session = nullptr;
    GameUIManager* screen = nullptr;

private:
    static engine::Text* AddText(engine::Transform* parent, const char* name, const char* content) {
        engine::RectTransform* rt = engine::RectTransform::Create(name, parent);
        rt->sizeDelta = {200, 60};
        auto* text = rt->gameObject().AddComponent<engine::Text>();
        text->text = content;
        return text;
    }
    static engine::GameObject* AddObject(engine::Transform* parent, const char* name) {
        return &engine::RectTransform::Create(name, parent)->gameObject();
    }

    // Each template is keyed by the simple name of its popup type, so the key follows the class.
    // The callbacks fill the popup's references before they return the root, so a new field that
    // the popup reads needs its object here as well.
    static void RegisterTemplates() {
        engine::ResourceTable& table = engine::ResourceTable::Instance();
        table.RegisterTemplate(engine::SimpleTypeName<PassBorderUI>(), [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("root", parent);
            auto* popup = root->gameObject().AddComponent<PassBorderUI>();
            engine::Transform* t = &root->transform();
            popup->txtScore = AddText(t, "txtScore", "");
            popup->txtTopScore = AddText(t, "txtTopScore", "");
            popup->txtWeekTopScore = AddText(t, "txtWeekTopScore", "");
            popup->redPackGroup = AddObject(t, "redPackGroup");
            engine::RectTransform* bar = engine::RectTransform::Create("redEnvelope", t);
            popup->redEnvelope = bar->gameObject().AddComponent<engine::Slider>();
            // Starts as "--" and not empty, so a test can tell a text the popup never wrote from
            // one it cleared.
            popup->redSliderPercent = AddText(t, "redSliderPercent", "--");
            popup->redSliderFull = AddObject(t, "redSliderFull");
            popup->btnRedEnvelope = AddObject(t, "btnRedEnvelope");
            popup->btnRedEnvelopeGray = AddObject(t, "btnRedEnvelopeGray");
            popup->txtRedPackCash = AddText(t, "txtRedPackCash", "--");
            popup->curScorePar = AddObject(t, "curScorePar");
            popup->newRecordAnim = AddObject(t, "newRecordAnim");
            popup->newRecordAnim2 = AddObject(t, "newRecordAnim2");
            popup->button = AddObject(t, "button");
            return &root->gameObject();
        });
        table.RegisterTemplate(engine::SimpleTypeName<RevivalBorderUI>(), [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("root", parent);
            auto* popup = root->gameObject().AddComponent<RevivalBorderUI>();
            engine::Transform* t = &root->transform();
            popup->btnVideoRevial = AddObject(t, "btnVideoRevial");
            engine::RectTransform* ring = engine::RectTransform::Create("imgCountDown", t);
            popup->imgCountDown = ring->gameObject().AddComponent<engine::Image>();
            popup->txtCountDown = AddText(t, "txtCountDown", "");
            popup->btnClose = AddObject(t, "btnClose");
            popup->tips = AddObject(t, "tips");
            return &root->gameObject();
        });
    }

    // Kept from SetUp so that TearDown deletes the very same folder.
    std::filesystem::path _dir;
};

}  // namespace endgame_test
