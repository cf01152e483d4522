#pragma once
// The back key (Escape on the desktop, the back key of an Android phone), as players of phone games
// expect it. It goes down the engine's chain (engine::Input::AddBackHandler): the host's own screens
// first, then the topmost open popup, which takes it and closes when it has a close button
// (PopupManager); with nothing of those up, the screen's answer here: on a phone the host's
// (PlatformManager::OnBackPressed, its own "quit the game?" question), without a host the game asks
// that question itself (QuitConfirmBorder).

class BackKey {
public:
    /// The screens' handler of the key (engine::BackLayer::kScene), held while a screen is enabled.
    /// Always takes the key.
    static bool AskToQuit();
};
