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

namespace {

// The in-game screen's count-up rule, for the screen's own NumAdd to replace: steps of at least 1,
// proportional to the time since the last step, ending on the target after `maxDuration`.
engine::Routine LocalCountUp(engine::Ref<engine::Text> txt, int startValue, int targetValue,
                             float maxDuration, float interval) {
    engine::World& world = engine::World::Current();
    const double start = world.time().time;
    double previous = start;
    double cur = startValue;
    while (txt) {
        const double now = world.time().time;
        if (now - start >= maxDuration || cur >= targetValue) {
            txt->text = std::to_string(targetValue);
            co_return;
        }
        double step = (now - previous) / maxDuration * (targetValue - startValue);
        if (step >= -1 && step <= 1) step = step < 0 ? -1 : 1;
        previous = now;
        cur += step;
        txt->text = std::to_string(int(cur));
        co_await engine::WaitSeconds(interval);
    }
}

}  // namespace

void EndGameCalls::PlaySound(const char* key) {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySound(std::string_view(key));
}

engine::Component* EndGameCalls::GameScreen() {
    return GameUIManager::inst();
}

engine::Routine EndGameCalls::CountUp(engine::Text* txt, int startValue, int targetValue, float maxDuration,
                                      float interval) {
    return LocalCountUp(txt, startValue, targetValue, maxDuration, interval);
}

bool EndGameCalls::IsShowTopScoreAnim() {
    return false;
}

bool EndGameCalls::IsShowWeeklyTopScoreAnim() {
    return false;
}

engine::RectTransform* EndGameCalls::CashWidget() {
    return nullptr;
}

engine::RectTransform* EndGameCalls::TopInfo() {
    return nullptr;
}

void EndGameCalls::CloseRefreshHint() {
    if (GameUIManager* screen = GameUIManager::inst()) screen->CloseRefreshHint();
}

int EndGameCalls::CurScore() {
    return Puzzle::GameSaveDataManager::Instance()->data.curScore;
}

void EndGameCalls::MarkRevived() {
    Puzzle::GameSaveDataManager::Instance()->data.isLoseOnce = true;
}

void EndGameCalls::RefreshBlock() {
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) field->RefreshBlock();
}

void EndGameCalls::RestartGame() {
    engine::log::Warn("next game: GameManager.Restart is not built yet");
}

void EndGameCalls::SetGameing() {
    GameDataManager::SetGameProcess(GameProcess::Gameing);
}

void EndGameCalls::CheckOverAfterRefusedRevival() {
    if (GameDataManager* session = GameDataManager::inst()) session->CheckOver(false, true);
}
