/*
 * Fills one recycled leaderboard row and keeps its picture in step with its entry. Init writes the
 * texts and icons at once, while the picture goes through LoadPicture, which takes it from
 * AvatarCache or starts a download. The ticket and the player it was asked for are kept as a pair,
 * so that a late answer can be matched against what the row shows by then.
 */
#include "puzzle/ranking/RankItem.h"

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "puzzle/cash/CashFormat.h"

namespace Puzzle {

namespace {

void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

std::string RankItem::PositionText(int index, int value) {
    // Position 5 with value 0 gives "--", as does position 0 with any value.
    return index > 0 && value != 0 ? std::to_string(index) : "--";
}

std::string RankItem::ValueText(RankType t, int value) {
    if (t != RankType::WITH_DRAW) return std::to_string(value);
    return CashFormat::YuanWithUnit(value);  // the one formatter of money
}

void RankItem::Init(RankType t, const std::optional<RankData>& data) {
    if (!data) return;
    type = t;
    // Only a change of player cancels the download; a refresh of the same entry lets it run on.
    if (_data && _data->playerId != data->playerId) StopDownload();
    _data = data;
    const int index = data->index;
    // The range test also guards the array access below: positions 1 to 3 map to sprites 0 to 2.
    const bool medal = index >= 1 && index <= 3;
    if (rankIcon) {
        rankIcon->gameObject().SetActive(medal);
        if (medal) {
            rankIcon->sprite = rankSprites[size_t(index - 1)];
            rankIcon->SetNativeSize();
        }
    }
    if (rankLabel) {
        rankLabel->gameObject().SetActive(!medal);
        rankLabel->text = PositionText(index, data->value);
    }
    Show(weeklyIcon.Get(), t == RankType::WEEKLY);
    Show(bestIcon.Get(), t == RankType::BEST_SCORE);
    Show(redPackIcon.Get(), t == RankType::WITH_DRAW);
    if (playerNameLabel) playerNameLabel->text = data->nickName;
    if (numLabel) numLabel->text = ValueText(t, data->value);
    // An inactive row skips this, because OnEnable loads the picture when the row appears.
    if (gameObject().activeInHierarchy()) LoadPicture();
}

void RankItem::OnEnable() {
    LoadPicture();
}

void RankItem::OnDisable() {
    // A parked row has no use for its download; the picture is asked for again when it shows.
    StopDownload();
}

void RankItem::LoadPicture() {
    if (!_data || _data->avatarUrl.empty()) {
        StopDownload();
        ShowPicture(defaultAvatar);
        _shownFor = 0;
        return;
    }
    const int playerId = _data->playerId;
    AvatarCache* cache = AvatarCache::TryInstance();
    if (const engine::Sprite* stored = cache ? cache->Find(playerId) : nullptr) {
        StopDownload();
        ShowPicture(*stored);
        _shownFor = playerId;
        return;
    }
    // Another player's picture must not stand beside this name while this one loads.
    if (_shownFor != playerId) {
        ShowPicture(defaultAvatar);
        _shownFor = 0;
    }
    // A download already running for this player is kept, so repeated Init calls do not restart
    // it.
    if (!cache || (_download != 0 && _downloadFor == playerId)) return;
    StopDownload();
    _downloadFor = playerId;
    engine::Ref<RankItem> self(this);
    _download = cache->Download(playerId, _data->avatarUrl, [self, playerId](const engine::Sprite& picture) {
        RankItem* row = self.Get();
        // The row may be gone, or waiting for someone else; the ticket fields then belong to a
        // newer request and must stay untouched.
        if (!row || row->_downloadFor != playerId) return;
        row->_download = 0;
        row->_downloadFor = 0;
        // The row may have moved on to another player since; the picture is stored for later anyway.
        if (!row->_data || row->_data->playerId != playerId) return;
        row->ShowPicture(picture);
        row->_shownFor = playerId;
    });
    // Ticket 0 means nothing is running, so the player is cleared with it.
    if (_download == 0) _downloadFor = 0;
}

void RankItem::ShowPicture(const engine::Sprite& sprite) {
    if (avatar) avatar->sprite = sprite;
}

void RankItem::StopDownload() {
    if (_download != 0)
        if (AvatarCache* cache = AvatarCache::TryInstance()) cache->Cancel(_download);
    _download = 0;
    _downloadFor = 0;
}

}  // namespace Puzzle
