/*
 * Opens the control-style dialog through the popup manager and checks which style it draws as
 * selected and what it stores. The fixture registers a hand-wired template, so ShowDialog can
 * build the dialog; a test sets the stored habit first, opens the dialog, and runs frames before
 * reading its final look. The choice is checked in the live player data and again in a record
 * loaded back from the store.
 */
#include "puzzle/screens/HabitChoose.h"

#include "ScreenFixture.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "framework/PopupManager.h"
#include "framework/SaveStoreService.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

// Serves both TEST_P and TEST_F. GetParam() may be called only from the TEST_P body, because the
// plain tests run without a parameter.
class HabitChooseTest : public ScreenFixture, public testing::WithParamInterface<int> {
protected:
    HabitChooseTest() {
        engine::ResourceTable::Instance().RegisterTemplate("HabitChoose", [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("HabitChoose", parent);
            auto* popup = root->gameObject().AddComponent<HabitChoose>();
            // Captures the root by reference, which is fine because it is called only while the
            // template is being built. The parts are bare objects without buttons, so tests call
            // the dialog's methods directly.
            auto part = [&](const char* name) {
                return &engine::RectTransform::Create(name, &root->transform())->gameObject();
            };
            popup->imgOffsetAct = part("imgOffsetAct");
            popup->btnOffset = part("btnOffset");
            popup->txtOffset = part("txtOffset");
            popup->imgRegularAct = part("imgRegularAct");
            popup->btnRegular = part("btnRegular");
            popup->txtRegular = part("txtRegular");
            popup->btnClose = part("btnClose");
            return &root->gameObject();
        });
    }
    /// Whether the style is drawn selected: active picture and text shown, button hidden.
    static bool Selected(const engine::Ref<engine::GameObject>& act,
                         const engine::Ref<engine::GameObject>& button,
                         const engine::Ref<engine::GameObject>& text) {
        // Checks that the three parts agree as well as returning the state, so a half-switched
        // style fails the test even when the returned value is the expected one.
        EXPECT_EQ(act->activeSelf(), text->activeSelf());
        EXPECT_NE(act->activeSelf(), button->activeSelf());
        return act->activeSelf();
    }

    engine::World world;
};

// Right after opening neither style is selected, and the close button is already there. The stored
// habit shows up only once frames have run, so the two Steps must stay between the checks.
TEST_P(HabitChooseTest, TheStoredStyleIsDrawnSelectedOneFrameAfterOpening) {
    const int habit = GetParam();
    UserGameDataManager::Instance().data.operationHabit = habit;

    HabitChoose* dialog = OrvoFramework::PopupManager::Instance().ShowDialog<HabitChoose>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Selected(dialog->imgOffsetAct, dialog->btnOffset, dialog->txtOffset));
    EXPECT_FALSE(Selected(dialog->imgRegularAct, dialog->btnRegular, dialog->txtRegular));
    EXPECT_TRUE(dialog->btnClose->activeSelf());

    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(Selected(dialog->imgOffsetAct, dialog->btnOffset, dialog->txtOffset),
              habit == HabitChoose::kOffset);
    EXPECT_EQ(Selected(dialog->imgRegularAct, dialog->btnRegular, dialog->txtRegular),
              habit == HabitChoose::kRegular);
}

// Runs the test once per style; both styles are checked each time, so the one not stored must be
// drawn unselected.
INSTANTIATE_TEST_SUITE_P(Styles, HabitChooseTest,
                         testing::Values(HabitChoose::kOffset, HabitChoose::kRegular));

TEST_F(HabitChooseTest, ANegativeStyleHidesTheCloseButtonAndShowsNoChoice) {
    // Must be set before ShowDialog, since the dialog draws itself from the stored habit.
    UserGameDataManager::Instance().data.operationHabit = -1;
    HabitChoose* dialog = OrvoFramework::PopupManager::Instance().ShowDialog<HabitChoose>();
    ASSERT_NE(dialog, nullptr);
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_FALSE(dialog->btnClose->activeSelf());
    EXPECT_FALSE(Selected(dialog->imgOffsetAct, dialog->btnOffset, dialog->txtOffset));
    EXPECT_FALSE(Selected(dialog->imgRegularAct, dialog->btnRegular, dialog->txtRegular));
}

TEST_F(HabitChooseTest, ChoosingStoresTheStyleAtOnceAndCloses) {
    HabitChoose* dialog = OrvoFramework::PopupManager::Instance().ShowDialog<HabitChoose>();
    ASSERT_NE(dialog, nullptr);
    world.Step(0.02f);
    dialog->Regular();
    EXPECT_TRUE(dialog->isChoose);
    EXPECT_TRUE(Selected(dialog->imgRegularAct, dialog->btnRegular, dialog->txtRegular));
    EXPECT_EQ(UserGameDataManager::Instance().data.operationHabit, HabitChoose::kRegular);
    // A fresh record filled from the store shows that the choice was written out and not just
    // changed in memory.
    UserGameData stored;
    ASSERT_EQ(OrvoFramework::SaveStoreService::Store().LoadRecord("UserGameData", stored),
              engine::LoadResult::Loaded);
    EXPECT_EQ(stored.operationHabit, HabitChoose::kRegular);
    // The dialog is checked as closed after one more frame, while the stored choice above has to
    // be there without waiting.
    world.Step(0.02f);
    EXPECT_FALSE(OrvoFramework::PopupManager::Instance().IsShowing());
}

}  // namespace
