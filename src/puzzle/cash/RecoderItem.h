#pragma once
// One row of the withdrawal records popup: amount, status and time of one withdrawal, with a tag on
// weekly-leaderboard rewards. The status text takes the colour of its stage (under way, paid, failed).

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "puzzle/cash/RecordData.h"

namespace engine {
class Text;
}

class RecoderItem : public engine::Component {
public:
    /// Shown exactly for weekly-reward lines.
    engine::Ref<engine::GameObject> weeklyTag;
    /// Shown exactly for tier-withdrawal lines (optional).
    engine::Ref<engine::GameObject> tierTag;
    /// "0.30元".
    engine::Ref<engine::Text> txtCash;
    engine::Ref<engine::Text> txtStatus;
    /// The time text as the server sent it.
    engine::Ref<engine::Text> txtTime;
    /// A rejected withdrawal's reason, under its status (optional).
    engine::Ref<engine::Text> txtReason;
    /// Characters of the reason shown; a longer one ends in "…".
    static constexpr size_t kReasonChars = 14;

    /// Colours of the status text: still under way (0, 1, 3), paid (4), refused or failed (2, 5, 6).
    engine::Color pendingColor = engine::Color::Hex(0xE08A1E);
    engine::Color paidColor = engine::Color::Hex(0x2DA84A);
    engine::Color failedColor = engine::Color::Hex(0xE0303A);

    /// Fills the row from `line`.
    void Inits(const RecordData& line);
};
