/*
 * Forwards calls from the screens to the sound player, the game session, the unfinished-game
 * record and the server helper. Where a service is looked up through an instance that may be null,
 * the call either falls back to the player record (the two switches) or does nothing. The class
 * holds no state of its own.
 */
#include "puzzle/screens/ScreenCalls.h"

#include "engine/Log.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameManager.h"

// Stand-ins: until the session, sound and server services are part of the game, these calls only log, and
// the switches go straight to the player record (which is what the sound player stores them in).

void ScreenCalls::PlayButtonSound() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySound(SoundType::btn);
}

// Reads from the same place SetMusicOn() writes to: the sound player if there is one, else the
// player record. The sound switch follows the same rule.
bool ScreenCalls::IsMusicOn() {
    SoundManager* sounds = SoundManager::Instance();
    return sounds ? sounds->IsTurnOnMusic() : UserGameDataManager::Instance()->data.isMusicOn;
}
bool ScreenCalls::IsSoundOn() {
    SoundManager* sounds = SoundManager::Instance();
    return sounds ? sounds->IsTurnOnSound() : UserGameDataManager::Instance()->data.isSoundOn;
}
void ScreenCalls::SetMusicOn(bool on) {
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->SetTurnOnMusic(on);
    else
        UserGameDataManager::Instance()->data.isMusicOn = on;
}
void ScreenCalls::SetSoundOn(bool on) {
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->SetTurnOnSound(on);
    else
        UserGameDataManager::Instance()->data.isSoundOn = on;
}

void ScreenCalls::RestartGame() {
    if (GameManager* game = GameManager::inst()) game->Restart();
}
void ScreenCalls::SaveUnfinishedGame() {
    Puzzle::GameSaveDataManager::Instance()->Save();
}
// The reset changes the record in memory; without the Save() after it the old unfinished game
// would stay stored.
void ScreenCalls::ResetUnfinishedGame() {
    Puzzle::GameSaveDataManager* holder = Puzzle::GameSaveDataManager::Instance();
    holder->ResetData();
    holder->Save();
}
void ScreenCalls::RedrawRefreshCount() {
    if (GameUIManager* screen = GameUIManager::inst()) screen->RefreshItem();
}

void ScreenCalls::BindWechat() {
    RqServerHelper::BindWechat();
}
void ScreenCalls::ServerLogin() {
    RqServerHelper::Login();
}

std::string ScreenCalls::ConfigVersion() {
    return "0.0.0";
}
// Gives false for every record, null included; the argument is not looked at.
bool ScreenCalls::IsGameConfig(const OrvoFramework::DataBase*) {
    return false;
}
