#include "puzzle/screens/CommentBorderUI.h"

#include "platform/PlatformManager.h"
#include "puzzle/screens/ScreenCalls.h"
#include "puzzle/server/UserGameDataManager.h"

void CommentBorderUI::OnClickCommentBtn() {
    ScreenCalls::PlayButtonSound();
    UserGameDataManager::Instance()->data.isComment = true;
    PlatformManager::GoGameComment();
    Close();
}

void CommentBorderUI::OnClickCloseBtn() {
    ScreenCalls::PlayButtonSound();
    Close();
}
