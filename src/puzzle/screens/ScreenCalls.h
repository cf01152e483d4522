#pragma once
// The calls the start screen and the small dialogs make into the game session, the sound player, the
// unfinished-game record and the game-server helper, gathered in one place. Each forwards to its service;
// a service that is not built into the game yet is stood in for as its comment says (and logged).

#include <string>

namespace OrvoFramework {
class DataBase;
}

class ScreenCalls {
public:
    /// Scene numbers (SceneIndex): the main scene with the start screen, the game scene with the board.
    static constexpr int kLoginScene = 0;
    static constexpr int kGameScene = 1;

    /// SoundManager.PlaySound(SoundType::btn): the press sound every button plays first.
    static void PlayButtonSound();
    /// SoundManager.IsTurnOnMusic / IsTurnOnSound: the player record's switches.
    static bool IsMusicOn();
    static bool IsSoundOn();
    /// Setting a switch mutes or unmutes its source and stores the value in the player record.
    static void SetMusicOn(bool on);
    static void SetSoundOn(bool on);

    /// GameManager.inst->Restart(): records the best scores and starts a new game.
    static void RestartGame();
    /// GameSaveDataManager: writes the unfinished-game record now.
    static void SaveUnfinishedGame();
    /// GameSaveDataManager: resets the unfinished-game record to its default and stores it.
    static void ResetUnfinishedGame();
    /// GameUIManager.inst: redraws the in-game refresh-item counter.
    static void RedrawRefreshCount();

    /// RqServerHelper.BindWechat(): binds the player's WeChat open id on the game server.
    static void BindWechat();
    /// RqServerHelper.Login(): logs in to the game server (again, as a new player after a log-off).
    static void ServerLogin();

    /// The game configuration's version text ("0.0.0" until a remote configuration was applied).
    static std::string ConfigVersion();
    /// Whether `record` is the live game configuration record.
    static bool IsGameConfig(const OrvoFramework::DataBase* record);
};
