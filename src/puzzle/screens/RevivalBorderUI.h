#pragma once
// The revival offer: shown by the game session when no offered piece fits and the game qualifies. A
// 5-second countdown ring, a "watch a video" button that replaces the offered pieces and lets the game go
// on, and a give-up button that appears after 1.5 s. However the popup closes (video, give up, lapse),
// its close listener puts the game back to Gameing and, unless the video revived it, ends the game as a
// refused revival (the game-over screen opens at once, without a second game-over tip).
//
// The countdown steps every 0.05 s; the time left follows the game time that has passed, so the offer
// lasts 4.95 s whatever the frame rate. It is held while a rewarded video is on screen (between AdManager's
// videoStartEvent and videoCloseEvent): a phone pauses the game under a full-screen video, the desktop host
// does not, and an offer must not lapse under the video the player chose. A reward that arrives after the
// offer has closed is ignored.

#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/PopupBase.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class RevivalBorderUI : public OrvoFramework::PopupBase {
public:
    /// Countdown length set at every opening, seconds.
    static constexpr float kRevivalSeconds = 5.0f;
    /// The countdown's step, seconds.
    static constexpr float kStep = 0.05f;
    /// Seconds before the give-up button shows.
    static constexpr float kCloseButtonDelay = 1.5f;
    /// Rewarded-video placement.
    static constexpr const char* kVideoSituation = "Revival";

    engine::Ref<engine::GameObject> btnVideoRevial;
    /// Countdown length in seconds; 10 until the first opening sets it to kRevivalSeconds.
    float revivalTime = 10;
    /// The ring, full at the start (fill amount = time left / revivalTime).
    engine::Ref<engine::Image> imgCountDown;
    /// Whole seconds left: 5, 4, 3, 2, 1, then "0" as the offer lapses.
    engine::Ref<engine::Text> txtCountDown;
    /// The video has revived the game; false at every opening.
    bool isRevival = false;
    /// Give up; hidden for the first kCloseButtonDelay seconds.
    engine::Ref<engine::GameObject> btnClose;
    /// A hint line shown only in the cash edition.
    engine::Ref<engine::GameObject> tips;

    /// The video button: shows the rewarded video "Revival"; its reward revives the game.
    void Revival();
    /// The give-up button.
    void GiveUp();

    /// The countdown text for `left` seconds: its integer part plus 1 ("5" for 4.95 .. 4.0001).
    static std::string CountDownText(float left);
    /// Whether the countdown runs now.
    bool IsCountingDown() const { return _revivalCor.IsRunning(); }

protected:
    void AwakeProc() override;
    void OnEnableProc() override;
    void OnDisableProc() override;
    void OnDestroy() override;

private:
    engine::Routine CountDown();
    engine::Routine ShowCloseButton();
    void OnVideoRewarded();
    void OnClosed();

    engine::RoutineHandle _revivalCor;
    engine::RoutineHandle _closeButtonCor;
    // Counts the opening; a video reward belongs to the opening that asked for it.
    int _opening = 0;
    bool _videoShowing = false;
    int _videoStartListener = -1;
    int _videoCloseListener = -1;
};
