#pragma once
// The game scene's session over the real board layout, shapes and tutorial asset: the board with stand-in
// block and piece templates (no art), GameManager, GameDataManager, TutorialManager and the in-game
// screen, bare game-over and revival popups, and a phone host that records every call (analytics
// included). Records live in a data folder of the test's own. The game-over tip is counted by a watcher
// under the screen's tip parent.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../board/BoardFixture.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "engine/ui/RectTransform.h"
#include "framework/PopupManager.h"
#include "platform/HostPlugin.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/GameManager.h"
#include "puzzle/session/SessionTemplates.h"
#include "puzzle/session/TutorialManager.h"

namespace session_test {

/// Records every host call as (method, first string argument); answers as a phone of the plain edition,
/// or of the cash edition when `cashEdition`.
class RecordingHost : public HostPlugin {
public:
    struct Call {
        std::string method, text;
    };
    std::vector<Call> calls;
    bool cashEdition = false;

    HostValue Call(const std::string&, const std::string& method,
                   const std::vector<HostValue>& args) override {
        const std::string* text = args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
        calls.push_back({method, text ? *text : ""});
        if (method == "IsVideoReady") return true;
        if (method == "IsRedPackVersion") return cashEdition;
        return {};
    }
    /// The analytics calls ("userSet", "userAdd", "track") as "method text", in order.
    std::vector<std::string> Analytics() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.method == "userSet" || c.method == "userAdd" || c.method == "track")
                out.push_back(c.method + " " + c.text);
        return out;
    }
};

/// Counts how often the object it sits on becomes active.
class ShowCounter : public engine::Component {
public:
    int* count = nullptr;

protected:
    void OnEnable() override {
        if (count) ++*count;
    }
};

class SessionTest : public testing::Test {
protected:
    static constexpr float kFrame = 1.f / 50;

    void SetUp() override {
        engine::SetRandomSeed(2024);
        auto host = std::make_unique<RecordingHost>();
        phone = host.get();
        HostPlugin::SetCurrent(std::move(host));
        RegisterPopups(table);
        Puzzle::RegisterSessionTemplates(table);
        BoardTesting::Scene built = BoardTesting::BuildScene(table);
        field = built.field;
        game = built.game;
        manager = built.manager;
        manager->SetEnabled(true);  // the first game starts at the first frame
        screen = built.ui;
        tutorial = built.tutorial;
        // The game-over tip: child kOverTipIndex of the screen's tip parent.
        engine::RectTransform* tips = engine::RectTransform::Create("eliminateTrans", nullptr);
        for (int i = 0; i <= GameUIManager::kOverTipIndex; ++i) {
            engine::RectTransform* tip =
                engine::RectTransform::Create("tip" + std::to_string(i), &tips->transform());
            tip->gameObject().SetActive(false);
            if (i == GameUIManager::kOverTipIndex)
                tip->gameObject().AddComponent<ShowCounter>()->count = &overTips;
        }
        screen->eliminateTrans = tips;
    }
    void TearDown() override { HostPlugin::SetCurrent(nullptr); }

    void StepFor(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
    }
    Puzzle::GameSaveData& save() const { return Puzzle::GameSaveDataManager::Instance().data; }
    UserGameData& user() const { return UserGameDataManager::Instance().data; }
    OrvoFramework::PopupBase* Popup(const std::string& name) const {
        OrvoFramework::PopupBase* popup = OrvoFramework::PopupManager::Instance().Pooled(name);
        return popup && popup->gameObject().activeSelf() && !popup->isClosing() ? popup : nullptr;
    }
    bool RevivalOpen() const { return Popup(engine::SimpleTypeName<RevivalBorderUI>()) != nullptr; }
    bool PassOpen() const { return Popup(engine::SimpleTypeName<PassBorderUI>()) != nullptr; }

    // Declared before the world: the world's teardown still reaches them.
    BoardTesting::DataDir dir;
    int overTips = 0;
    engine::ResourceTable table;
    engine::World world;
    RecordingHost* phone = nullptr;
    Puzzle::HexField* field = nullptr;
    GameDataManager* game = nullptr;
    GameManager* manager = nullptr;
    GameUIManager* screen = nullptr;
    TutorialManager* tutorial = nullptr;

private:
    template <class Popup>
    static void RegisterPopup(engine::ResourceTable& t) {
        t.RegisterTemplate(engine::SimpleTypeName<Popup>(), [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("root", parent);
            root->gameObject().AddComponent<Popup>();
            return &root->gameObject();
        });
    }
    static void RegisterPopups(engine::ResourceTable& t) {
        RegisterPopup<PassBorderUI>(t);
        RegisterPopup<RevivalBorderUI>(t);
        RegisterPopup<RedEnvelopeBorder>(t);
        RegisterPopup<RedEnvelopeBorderForFirst>(t);
    }
};

}  // namespace session_test
