/*
 * Answers the two buttons of the rating request; the comment button sets isComment on the player
 * record before it calls the platform, and both buttons end in Close.
 */
#include "puzzle/screens/CommentBorderUI.h"

#include "platform/PlatformManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"

void CommentBorderUI::OnClickCommentBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    UserGameDataManager::Instance().data.isComment = true;
    PlatformManager::GoGameComment();
    Close();
}

void CommentBorderUI::OnClickCloseBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Close();
}
