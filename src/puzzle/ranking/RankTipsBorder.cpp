/*
 * Grants the gift on confirm; the record is changed and saved before the screen redraws, because
 * the in-game counter is read back from that record.
 */
#include "puzzle/ranking/RankTipsBorder.h"

#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace Puzzle {

void RankTipsBorder::OnClickConfirmBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // Stands before the grant, so a press during closing only plays the sound.
    if (isClosing() || !gameObject().activeInHierarchy()) return;
    UserGameDataManager* player = UserGameDataManager::TryInstance();
    player->SetRefreshItemCount(player->RefreshItemCount() + kRefreshItems);
    player->Save();
    if (GameUIManager* screen = GameUIManager::inst()) screen->RefreshItem();
    Close();
}

}  // namespace Puzzle
