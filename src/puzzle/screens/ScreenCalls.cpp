#include "puzzle/screens/ScreenCalls.h"

#include "engine/Log.h"
#include "puzzle/server/UserGameDataManager.h"

// Stand-ins: until the session, sound and server services are part of the game, these calls only log, and
// the switches go straight to the player record (which is what the sound player stores them in).

void ScreenCalls::PlayButtonSound() {
    engine::log::Info("sound: {0}", "btn");
}

bool ScreenCalls::IsMusicOn() {
    return UserGameDataManager::Instance()->data.isMusicOn;
}
bool ScreenCalls::IsSoundOn() {
    return UserGameDataManager::Instance()->data.isSoundOn;
}
void ScreenCalls::SetMusicOn(bool on) {
    UserGameDataManager::Instance()->data.isMusicOn = on;
}
void ScreenCalls::SetSoundOn(bool on) {
    UserGameDataManager::Instance()->data.isSoundOn = on;
}

void ScreenCalls::RestartGame() {
    engine::log::Info("screens: {0}", "restart the game");
}
void ScreenCalls::SaveUnfinishedGame() {
    engine::log::Info("screens: {0}", "save the unfinished game");
}
void ScreenCalls::ResetUnfinishedGame() {
    engine::log::Info("screens: {0}", "reset the unfinished game");
}
void ScreenCalls::RedrawRefreshCount() {
    engine::log::Info("screens: {0}", "redraw the refresh counter");
}

void ScreenCalls::BindWechat() {
    engine::log::Info("server: {0}", "bind WeChat");
}
void ScreenCalls::ServerLogin() {
    engine::log::Info("server: {0}", "login");
}

std::string ScreenCalls::ConfigVersion() {
    return "0.0.0";
}
bool ScreenCalls::IsGameConfig(const OrvoFramework::DataBase*) {
    return false;
}
