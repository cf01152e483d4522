/*
 * Averages the frame rate and draws it through a canvas of its own. OnAwake sets the defaults and
 * builds the canvas and text, Update gathers samples and renews the string and colour when the
 * timer runs out, and Show copies the public fields to the text each frame, so changes to them
 * appear at once.
 */
#include "framework/UIFps.h"

#include "engine/device/NumberFormat.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace OrvoFramework {

namespace {
constexpr int kSortingOrder = 32000;  // above every other canvas
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kYellow{1, 0.92f, 0.016f, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};
}  // namespace

void UIFps::Init() {
    leftTimer = timerInterval;
    guiStyle.textColor = kRed;
    guiStyle.fontSize = 20;
    posSize = {0, 30, 150, 100};
}

void UIFps::OnAwake() {
    Init();
    // Canvas units are output pixels here (scale factor 1), so the rectangle is in pixels.
    engine::GameObject* canvasObject = world().CreateObject("FpsCanvas", &transform());
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = kSortingOrder;
    engine::RectTransform* rect = engine::RectTransform::Create("Fps", &canvasObject->transform());
    auto* text = rect->gameObject().AddComponent<engine::Text>();
    text->raycastTarget = false;
    text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    _text = text;
    Show();
}

void UIFps::Update() {
    float dt = world().time().unscaledDeltaTime;
    // A frame of zero length is not counted, as 1 / dt would be infinite and spoil the sum.
    if (dt > 0) {
        ++frames;
        accum += 1 / dt;
        leftTimer -= dt;
    }
    if (leftTimer <= 0 && frames > 0) {
        // The mean of the per-frame rates, not frames over time: frames of 0.01 s and 0.03 s give
        // about 66.67, not 50.
        float average = accum / float(frames);
        textData = "FPS:" + engine::NumberFormat::Fixed(average, 2);
        guiStyle.textColor = average < 20 ? kRed : average < 25 ? kYellow : kGreen;
        frames = 0;
        accum = 0;
        leftTimer = timerInterval;
    }
    Show();
}

void UIFps::Show() {
    engine::Text* text = _text.Get();
    if (!text) return;
    text->SetEnabled(isShow);
    text->text = textData;
    text->color = guiStyle.textColor;
    text->fontSize = guiStyle.fontSize;
    auto* rect = text->GetComponent<engine::RectTransform>();
    rect->sizeDelta = {posSize.w, posSize.h};
    // The anchor is the top left corner with y pointing up, so the downward offset 30 becomes -30.
    rect->AnchorAt({0, 1}, {posSize.x, -posSize.y});
}

}  // namespace OrvoFramework
