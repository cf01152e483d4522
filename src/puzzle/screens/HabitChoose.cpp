/*
 * Every opening redraws the choice from the player record, and either pick goes through one path
 * that marks it, draws it, saves it and closes the dialog. The flag isChoose links that path to
 * the delayed redraw.
 */
#include "puzzle/screens/HabitChoose.h"

#include "engine/Routine.h"
#include "engine/Transform.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

void DrawStyle(engine::GameObject* active, engine::GameObject* button, engine::GameObject* text,
               bool selected) {
    if (active) active->SetActive(selected);
    if (text) text->SetActive(selected);
    if (button) button->SetActive(!selected);
}

}  // namespace

void HabitChoose::DrawSelected(int habit) {
    DrawStyle(imgOffsetAct.Get(), btnOffset.Get(), txtOffset.Get(), habit == kOffset);
    DrawStyle(imgRegularAct.Get(), btnRegular.Get(), txtRegular.Get(), habit == kRegular);
}

void HabitChoose::OnEnableProc() {
    isChoose = false;
    // -1 equals neither constant, so both buttons show and both active pictures hide.
    DrawSelected(-1);
    transform().SetAsLastSibling();
    int habit = UserGameDataManager::Instance().data.operationHabit;
    if (btnClose) btnClose->SetActive(habit >= 0);
    StartRoutine(ShowStoredNextFrame());
}

engine::Routine HabitChoose::ShowStoredNextFrame() {
    co_await engine::NextFrame();
    int habit = UserGameDataManager::Instance().data.operationHabit;
    // The record is read again after the wait; a pick made during that frame set isChoose, so its
    // drawing stays.
    if (habit >= 0 && !isChoose) DrawSelected(habit);
}

void HabitChoose::Offset() {
    Choose(kOffset);
}

void HabitChoose::Regular() {
    Choose(kRegular);
}

void HabitChoose::Choose(int habit) {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    isChoose = true;
    DrawSelected(habit);
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    // Must precede Save, which takes no argument and relies on the record.
    user->data.operationHabit = habit;
    user->Save();
    Close();
}
