/*
 * Builds a yes/no card on an overlay canvas of its own and runs the caller's action on yes. Show
 * puts the component on the canvas object itself, so destroying that one object removes the dim,
 * the card and the buttons together. Both buttons end in Finish, which accepts the first answer
 * and ignores later ones.
 */
#include "platform/sim/SimQuestion.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sim/SimUi.h"

SimQuestion* SimQuestion::Show(engine::Transform* parent, const std::string& title, const std::string& body,
                               const std::string& noLabel, const std::string& yesLabel,
                               std::function<void()> onYes) {
    engine::Canvas* canvas = SimUi::CreateOverlayCanvas("SimQuestion", parent);
    auto* question = canvas->gameObject().AddComponent<SimQuestion>();
    question->_onYes = std::move(onYes);

    // The phone's system dialog: a plain white card, the title, a line of text and two flat buttons.
    engine::RectTransform* dim =
        SimUi::AddFullPanel("Dim", &canvas->transform(), engine::Color::Hex(0x000000, 0.55f));
    // The card is a child of the dim, whose full-screen image catches taps beside the card before
    // they reach the game.
    engine::RectTransform* panel =
        SimUi::AddPanel("Panel", &dim->transform(), engine::Color::Hex(0xffffff), {600, 360}, {0, 0});
    engine::RectTransform* head = engine::RectTransform::Create("Title", &panel->transform());
    head->sizeDelta = {540, 70};
    head->SetAnchoredPosition({0, 115});
    SimUi::AddLabel(&head->transform(), title, 40, engine::Color::Hex(0x222222));
    engine::RectTransform* text = engine::RectTransform::Create("Body", &panel->transform());
    text->sizeDelta = {540, 90};
    text->SetAnchoredPosition({0, 30});
    SimUi::AddLabel(&text->transform(), body, 30, engine::Color::Hex(0x555555));
    // Offsets run from the card's centre: with width 250 at x -140 and 140, the buttons span -265
    // to -15 and 15 to 265, inside the card's edges at -300 and 300.
    question->_no = SimUi::AddButton("No", &panel->transform(), noLabel, engine::Color::Hex(0xb0b0b0),
                                     {250, 90}, {-140, -110});
    question->_yes = SimUi::AddButton("Yes", &panel->transform(), yesLabel, engine::Color::Hex(0x2e9bff),
                                      {250, 90}, {140, -110});
    question->_no->onClick.AddListener([question] { question->Finish(false); });
    question->_yes->onClick.AddListener([question] { question->Finish(true); });
    return question;
}

void SimQuestion::Finish(bool yes) {
    // A second tap, or Dismiss after an answer, must not run the action again.
    if (_finished) return;
    _finished = true;
    engine::log::Info("sim host: question answered {0}", yes ? "yes" : "no");
    world().Destroy(&gameObject());
    // Still reads a member here, so Destroy has to leave the component alive until this call
    // returns. An empty action is skipped.
    if (yes && _onYes) _onYes();
}
