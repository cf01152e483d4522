#pragma once
// The calls the game session makes into the in-game screen, the popups and the sound player, gathered in
// one place. Each forwards to its service; an absent service (no game scene, no popup template) makes its
// call do nothing (logged where it matters).

#include <string_view>

class SessionCalls {
public:
    /// SoundManager.PlaySound with the key `key` ("new_game", "game_over").
    static void PlaySound(std::string_view key);
    /// GameUIManager.Inits: the in-game screen redrawn for a new or resumed game.
    static void ScreenInits();
    /// GameUIManager.SetShowTips(Over): the game-over tip.
    static void ShowOverTip();
    /// Stops and hides the in-game screen's new-best celebration, when it has one.
    static void StopTopScoreAnim();
    /// Opens the revival popup (RevivalBorderUI). False when it could not be opened.
    static bool OpenRevival();
    /// Opens the game-over popup (PassBorderUI). False when it could not be opened.
    static bool OpenPass();
    /// The start-of-game red envelope (cash edition).
    static void OpenStartRedEnvelope();
    /// The first red envelope after the tutorial (cash edition).
    static void OpenFirstRedEnvelope();
};
