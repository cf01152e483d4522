#include "app/MainScene.h"

#include <array>
#include <cmath>

#include "app/DialogTemplates.h"
#include "app/RankTemplates.h"
#include "app/UiBuild.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framework/DesignArea.h"
#include "framework/ResManager.h"
#include "puzzle/screens/MainUIManager.h"
#include "puzzle/screens/VersionText.h"

namespace app {

using namespace engine;

namespace {

constexpr int kMainScene = 0;
const Color kWhite = Color::White();

/// The seven-block flower in the middle of the screen: one block per colour around a gold-ringed centre,
/// each bobbing gently out of step with its neighbours.
void BuildFlower(World& world, Transform* root) {
    static const std::array<const char*, 7> kArt = {
        "art/block/block_orange", "art/block/block_blue", "art/block/block_green", "art/block/block_pink",
        "art/block/block_purple", "art/block/block_blue", "art/block/block_green"};
    RectTransform* flower = UiBuild::Rect("Flower", root, {0.5f, 0.5f}, {0, 0}, {360, 360});
    constexpr float kPitch = 104;  // canvas units, a shade wider than a block so the gaps show
    for (int i = 0; i < 7; ++i) {
        Vec2 at{0, 0};
        if (i > 0) {
            float angle = float(i - 1) * 3.14159265f / 3.f;
            at = {kPitch * std::cos(angle), kPitch * std::sin(angle)};
        }
        RectTransform* block = UiBuild::Rect("Block", &flower->transform(), {0.5f, 0.5f}, at, {92, 106});
        UiBuild::AddImage(block, kArt[size_t(i)]);
        if (i == 0) {
            RectTransform* ring = RectTransform::Create("Ring", &block->transform());
            ring->Stretch();
            UiBuild::AddImage(ring, "art/board/cell_selected");
        }
        world.tweens()
            .LocalMove(block->transform(), {at.x, at.y + 8, 0}, 1.1f)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo)
            .SetDelay(0.13f * float(i))
            .SetHint();  // rests with the other hints on a quiet screen
    }
}

void BuildScreen(World& world) {
    GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographicSize = 6.4f;
    camera->backgroundColor = Color::Hex(0x2A1C63);

    world.CreateObject("EventSystem")->AddComponent<EventSystem>();

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<RectTransform>();
    // Drawn by the scene's camera, so the popup camera's dialogs and the toast come out on top.
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    canvas->planeDistance = 5;
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    Transform* root = &canvasObject->transform();
    auto* screen = canvasObject->AddComponent<MainUIManager>();

    // The background covers the design area and bleeds past it on screens of another shape.
    RectTransform* background = UiBuild::Rect("Background", root, {0.5f, 0.5f}, {0, 0}, {720, 1280});
    UiBuild::AddImage(background, "art/ui/bg_main");

    // Title: the medallion and plaque, the name on the plaque, a line beneath.
    RectTransform* logo = UiBuild::Rect("Logo", root, {0.5f, 1}, {0, -280}, {600, 200});
    UiBuild::AddImage(logo, "art/ui/title_logo");
    UiBuild::AddShadowedText(&logo->transform(), "Title", {87.5f, 2}, "蜂巢消消乐", 68, Color::Hex(0xFFF6D8),
                             Color::Hex(0x8A4B0E), 4);
    world.tweens()
        .LocalMove(logo->transform(), {0, -292, 0}, 1.6f)
        .SetRelative(false)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo)
        .SetHint();  // the title bobs while the screen is lively and rests once it has been quiet a while
    UiBuild::AddShadowedText(root, "Slogan", {0, 210}, "拼六边形 · 连线消除", 34, Color::Hex(0xE9E2FF),
                             Color::Hex(0x1A1045), 2);

    BuildFlower(world, root);
    // Top right, clear of the title: the first thing a returning player looks for after the start button.
    // The buttons and lines at the bottom stand in the design area: above the banner once it shows, and
    // under the flower on every screen shape.
    RectTransform* area = RectTransform::Create("DesignArea", root);
    area->gameObject().AddComponent<OrvoFramework::DesignArea>()->Apply();
    root = &area->transform();
    // The leaderboards in the top corner of the design area, where a player looks for them.
    AddRankButton(root, {1, 1}, {-72, -92});

    UiBuild::AddButton(root, "btnStart", "art/ui/button_yellow", 56, {0.5f, 0}, {0, 300}, {420, 132},
                       "开始游戏", 54, Color::Hex(0x7A3E00), [screen] { screen->OnClickStart(); });

    Button* login =
        UiBuild::AddButton(root, "btnWeiXinLogin", "art/ui/button_green", 56, {0.5f, 0}, {0, 178}, {360, 104},
                           "微信登录", 40, kWhite, [screen] { screen->WeiXinLogin(); });
    login->transform().Find("Label")->SetLocalPosition({28, 4, 0});
    UiBuild::AddImage(UiBuild::Rect("Icon", &login->transform(), {0, 0.5f}, {72, 6}, {60, 60}),
                      "art/ui/icon_wechat");
    screen->btnWeiXinLogin = login;
    screen->btnLogout =
        UiBuild::AddButton(root, "btnLogout", "art/ui/button_blue", 56, {0.5f, 0}, {0, 178}, {260, 88},
                           "退出登录", 34, kWhite, [screen] { screen->OnClickLogout(); });

    // The agreement line: check box, plain text, two links. Full-width characters are as wide as the font
    // size, which lays the line out without measuring it.
    constexpr int kSize = 24;
    constexpr float kBox = 40, kGap = 10;
    const float lineWidth = kBox + kGap + float(kSize) * (7 + 6 + 1 + 6);
    RectTransform* line = UiBuild::Rect("Agreement", root, {0.5f, 0}, {0, 96}, {lineWidth, 48});
    float x = -lineWidth / 2;
    RectTransform* box =
        UiBuild::Rect("ToggleAgree", &line->transform(), {0.5f, 0.5f}, {x + kBox / 2, 0}, {kBox, kBox});
    Image* boxImage = UiBuild::AddImage(box, "art/ui/checkbox_off");
    boxImage->raycastTarget = true;
    RectTransform* tick = UiBuild::Rect("Checkmark", &box->transform(), {0.5f, 0.5f}, {0, 0}, {kBox, kBox});
    Image* tickImage = UiBuild::AddImage(tick, "art/ui/checkbox_on");
    auto* toggle = box->gameObject().AddComponent<Toggle>();
    toggle->graphic = tickImage;
    toggle->transition = SelectionTransition::None;
    toggle->onValueChanged.AddListener([screen](bool) { screen->OnAgree(); });
    screen->toggleAgree = toggle;
    x += kBox + kGap;
    auto piece = [&](const char* name, const std::string& content, int chars, Color color,
                     std::function<void()> onClick) {
        float width = float(kSize * chars);
        Vec2 at{x + width / 2, 0};
        if (onClick)
            UiBuild::AddTextButton(&line->transform(), name, {0.5f, 0.5f}, at, content, kSize, color,
                                   std::move(onClick));
        else
            UiBuild::AddText(UiBuild::Rect(name, &line->transform(), {0.5f, 0.5f}, at, {width, 40}), content,
                             kSize, color);
        x += width;
    };
    Color plain = Color::Hex(0xE9E2FF);
    Color link = Color::Hex(UiBuild::kLinkGold);
    piece("Read", "我已阅读并同意", 7, plain, nullptr);
    piece("btnUserInfo", "《用户协议》", 6, link, [screen] { screen->OnUserInfo(); });
    piece("And", "和", 1, plain, nullptr);
    piece("btnSecretInfo", "《隐私政策》", 6, link, [screen] { screen->OnSecretInfo(); });

    RectTransform* version = UiBuild::Rect("VersionText", root, {0.5f, 0}, {0, 40}, {600, 36});
    auto* versionText = version->gameObject().AddComponent<VersionText>();
    versionText->label = UiBuild::AddText(version, "", 22, Color{1, 1, 1, 0.55f});
}

}  // namespace

void RegisterMainScene(World& world) {
    RegisterDialogTemplates(OrvoFramework::ResManager::Instance().table());
    RegisterRankTemplates(OrvoFramework::ResManager::Instance().table());
    world.RegisterScene(kMainScene, BuildScreen);
}

}  // namespace app
