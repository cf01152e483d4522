#pragma once
// The rating request: sends the player to the store's comment page, or closes. Opened by the server helper
// a few seconds after a cash withdrawal or a weekly-reward claim, while the player has not rated yet.

#include "framework/PopupBase.h"

class CommentBorderUI : public OrvoFramework::PopupBase {
public:
    /// Marks the player as having rated, opens the store's comment page and closes.
    void OnClickCommentBtn();
    void OnClickCloseBtn();
};
