#pragma once
// The drag-style dialog: "offset" holds the dragged piece above the finger, "regular" under it. The
// player record's operationHabit keeps the choice (0 offset, 1 regular). A selected style shows its active
// picture and text and hides its button.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/PopupBase.h"

class HabitChoose : public OrvoFramework::PopupBase {
public:
    static constexpr int kOffset = 0;
    static constexpr int kRegular = 1;

    engine::Ref<engine::GameObject> imgOffsetAct;
    engine::Ref<engine::GameObject> btnOffset;
    engine::Ref<engine::GameObject> txtOffset;
    engine::Ref<engine::GameObject> imgRegularAct;
    engine::Ref<engine::GameObject> btnRegular;
    engine::Ref<engine::GameObject> txtRegular;
    engine::Ref<engine::GameObject> btnClose;
    /// A style was picked in this opening.
    bool isChoose = false;

    /// Picks a style: draws it selected, stores and saves it, and closes.
    void Offset();
    void Regular();

protected:
    /// Draws both styles unselected and, one frame later, the stored style selected. The close button
    /// shows only when a style is stored (operationHabit >= 0); otherwise the player must choose.
    void OnEnableProc() override;

private:
    void Choose(int habit);
    void DrawSelected(int habit);
    engine::Routine ShowStoredNextFrame();
};
