#pragma once
// The back key (Escape on the desktop, the back key of an Android phone), as players of phone games
// expect it: the topmost open popup takes it and closes when it has a close button; with no popup open
// the key goes to the host (PlatformManager::OnBackPressed), whose answer on a phone is its own "quit the
// game?" question. Without a host the game asks that question itself (QuitConfirmBorder).

class BackKey {
public:
    /// Call from the screens' Update in a frame in which the back key went down.
    static void Press();
};
