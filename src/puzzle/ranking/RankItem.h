#pragma once
// One leaderboard row: position (a medal for 1 to 3), the player's picture and name, the ranked value
// with the board's marker. Rows are recycled by the list's scroll view, so a row may show another player
// at any Init: a picture that arrives for the player the row showed before is stored but not shown.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "puzzle/ranking/AvatarCache.h"
#include "puzzle/ranking/RankData.h"
#include "puzzle/ranking/RankType.h"

#include <array>
#include <optional>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Puzzle {

class RankItem : public engine::Component {
public:
    RankType type = RankType::WEEKLY;
    /// The medal of positions 1 to 3, drawn at its picture's own size.
    engine::Ref<engine::Image> rankIcon;
    std::array<engine::Sprite, 3> rankSprites;
    engine::Ref<engine::Text> rankLabel;
    engine::Ref<engine::Image> avatar;
    /// Shown when the entry has no picture address (and while another player's picture loads).
    engine::Sprite defaultAvatar;
    engine::Ref<engine::Text> playerNameLabel;
    engine::Ref<engine::Text> numLabel;
    /// Board markers, each shown only on its board.
    engine::Ref<engine::GameObject> weeklyIcon;
    engine::Ref<engine::GameObject> bestIcon;
    engine::Ref<engine::GameObject> redPackIcon;

    /// Shows `data` as a row of board `t`; nothing happens without an entry.
    virtual void Init(RankType t, const std::optional<RankData>& data);
    const std::optional<RankData>& data() const { return _data; }

    /// The position text: the position when it is above 0 and the value is not 0, else "--".
    static std::string PositionText(int index, int value);
    /// The value text: for WITH_DRAW fen as yuan with two decimals and "元" (1250 gives 12.50元),
    /// otherwise the value in decimal.
    static std::string ValueText(RankType t, int value);

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// The picture step: default, stored, or a download for the entry's player.
    void LoadPicture();

    std::optional<RankData> _data;

private:
    void ShowPicture(const engine::Sprite& sprite);
    void StopDownload();

    AvatarCache::Ticket _download = 0;
    int _downloadFor = 0;
    /// The player whose picture (or the default, 0) the row shows now.
    int _shownFor = -1;
};

}  // namespace Puzzle
