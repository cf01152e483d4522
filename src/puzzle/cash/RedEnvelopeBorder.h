#pragma once
// The red-envelope popup of the online envelope (in-game icon) and the start-of-game envelope (a restart
// after a long enough game). The player opens it by watching a rewarded video; the reward draws nothing
// new, it credits the amount drawn at the last press of the open button:
//   video count +1, today's envelope count +1, balance += amount (saved at once), the balance reported
//   1 s later (on RedPackManager, which outlives the scene), the award overlay, the server's video event,
//   then the popup closes. Closing after a credited online envelope starts its cool-down.
// The close button shows only after kCloseButtonDelay seconds of each showing.
//
// A reward belongs to the showing whose press asked for it: one that arrives after that showing began to
// close, in a later showing, or a second time, credits nothing. Logs "red envelope: credited N fen
// (online|start)" for each credit.

#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/PopupBase.h"

namespace engine {
class Text;
}

class RedEnvelopeBorder : public OrvoFramework::PopupBase {
public:
    /// Seconds of game time before the close button shows.
    static constexpr float kCloseButtonDelay = 1.0f;
    /// Rewarded-video placements.
    static constexpr const char* kVideoSituation = "RedEnvelope";
    static constexpr const char* kVideoSituationStart = "RedEnvelope_Start";
    /// Titles.
    static constexpr const char* kTitleStart = "开局红包";
    static constexpr const char* kTitleOnline = "在线红包";

    engine::Ref<engine::GameObject> btnClose;
    engine::Ref<engine::Text> txtTitle;
    /// Optional: "最高可得" amount, the largest amount the configuration can draw.
    engine::Ref<engine::Text> txtMaxCash;
    /// Optional darker copies under the title and the amount; they get the same texts.
    engine::Ref<engine::Text> txtTitleShadow;
    engine::Ref<engine::Text> txtMaxCashShadow;

    /// True for the start-of-game envelope, false for the online one.
    bool IsStart = false;
    /// The envelope of the current showing has been credited. One per run.
    static bool& isGet();

    /// Prepares the popup for one envelope after PopupManager has shown it: not credited, its kind and
    /// title. A reward asked for before this call credits nothing.
    void Init(bool isStart);
    /// The open button: draws the amount (again on each press) and asks for the rewarded video.
    void GetRedEnvelope();

    /// The amount drawn at the last press, fen.
    int cashCount() const { return _cashCount; }
    /// The largest amount in fen the red-envelope configuration can draw (every band's max - 1).
    static int MaxDrawableCash();

protected:
    void OnEnableProc() override;
    void OnClose() override;

private:
    engine::Routine ShowCloseButton();
    void OnVideoRewarded();

    int _cashCount = 0;
    // Counts showings and Init calls; a video reward belongs to the one that asked for it.
    int _opening = 0;
    engine::RoutineHandle _closeButtonCor;
};
