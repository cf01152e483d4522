#include "puzzle/cash/RedEnvelopeBorderForFirst.h"

#include "engine/Log.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/screens/UIPublicManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserDataKey.h"
#include "puzzle/server/UserGameDataManager.h"

void RedEnvelopeBorderForFirst::OnEnableProc() {
    _claimed = false;
}

void RedEnvelopeBorderForFirst::Get() {
    if (_claimed || isClosing() || !gameObject().activeInHierarchy()) return;
    _claimed = true;
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySound(SoundType::getRed);
    UserGameDataManager* holder = UserGameDataManager::Instance();
    holder->data.totalCash += kFirstCash;
    holder->Save();
    engine::log::Info("red envelope: credited {0} fen (first game), balance {1} fen", kFirstCash,
                      holder->data.totalCash);
    RqServerHelper::UploadUserData(Puzzle::UserDataKey::kTotalCash, holder->data.totalCash, false);
    if (UIPublicManager* overlay = UIPublicManager::Instance())
        overlay->ShowRedPackEffect(transform().parent(), kFirstCash);
    Close();
}
