/*
 * Forwards the end-of-game popups' calls to the screen, session, board and sound player. Scene
 * services are looked up on every call and checked for null, so no pointer is kept across a scene
 * change.
 */
#include "puzzle/screens/EndGameCalls.h"

#include <string>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/GameManager.h"

void EndGameCalls::PlaySound(const char* key) {
    // The explicit string_view selects the overload that takes a key instead of a SoundType.
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySound(std::string_view(key));
}

engine::Component* EndGameCalls::GameScreen() {
    return GameUIManager::inst();
}

engine::Routine EndGameCalls::CountUp(engine::Text* txt, int startValue, int targetValue, float maxDuration,
                                      float interval) {
    // NumAdd is static, so the count can run on a popup's own text and needs no screen instance.
    return GameUIManager::NumAdd(txt, startValue, targetValue, maxDuration, interval);
}

bool EndGameCalls::IsShowTopScoreAnim() {
    GameUIManager* screen = GameUIManager::inst();
    return screen && screen->isShowTopScoreAnim;
}

bool EndGameCalls::IsShowWeeklyTopScoreAnim() {
    GameUIManager* screen = GameUIManager::inst();
    return screen && screen->isShowWeeklyTopScoreAnim;
}

engine::RectTransform* EndGameCalls::CashWidget() {
    GameUIManager* screen = GameUIManager::inst();
    return screen ? screen->cash.Get() : nullptr;
}

engine::RectTransform* EndGameCalls::TopInfo() {
    GameUIManager* screen = GameUIManager::inst();
    return screen ? screen->topInfo.Get() : nullptr;
}

void EndGameCalls::CloseRefreshHint() {
    if (GameUIManager* screen = GameUIManager::inst()) screen->CloseRefreshHint();
}

int EndGameCalls::CurScore() {
    // The save manager is used without a null check, so it must exist even when the scene services
    // do not.
    return Puzzle::GameSaveDataManager::Instance()->data.curScore;
}

void EndGameCalls::MarkRevived() {
    // Changes only the flag in the record; no save is requested here.
    Puzzle::GameSaveDataManager::Instance()->data.isLoseOnce = true;
}

void EndGameCalls::RefreshBlock() {
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) field->RefreshBlock();
}

void EndGameCalls::RestartGame() {
    if (GameManager* game = GameManager::inst()) game->Restart();
}

void EndGameCalls::SetGameing() {
    GameDataManager::SetGameProcess(GameProcess::Gameing);
}

void EndGameCalls::CheckOverAfterRefusedRevival() {
    // The second argument is what sets this apart from the screen's ForceFail, which passes false
    // for both.
    if (GameDataManager* session = GameDataManager::inst()) session->CheckOver(false, true);
}
