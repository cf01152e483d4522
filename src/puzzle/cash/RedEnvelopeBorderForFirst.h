#pragma once
// The first-game gift: offered once, half a second after the tutorial ends (cash edition). One button
// credits kFirstCash fen with no video, saves the player record and uploads "totalcash" at once, plays the
// award overlay and closes. It has no daily count, no cool-down and no analytics.
//
// A press while the popup is closing (a double tap during its closing animation) or a second press of the
// same showing credits nothing. Logs "red envelope: credited 200 fen (first game)".
//
// The gift stays owed from the offer until it is taken (a preference, kPendingKey): an app closed or killed
// while the popup was up offers it again at the next game-scene start (GameManager).

#include "framework/PopupBase.h"

class RedEnvelopeBorderForFirst : public OrvoFramework::PopupBase {
public:
    /// The gift, fen (2.00 yuan).
    static constexpr int kFirstCash = 200;

    /// Preference that holds "1" while an offered gift has not been taken.
    static constexpr const char* kPendingKey = "firstRedPackPending";

    /// Marks the gift as owed (the tutorial has ended; the popup follows).
    static void MarkOwed();
    /// Marks the gift as owed and shows the popup. Logs "session: first red envelope offered".
    static void Offer();
    /// An offered gift has not been taken yet.
    static bool IsPending();

    /// The popup's button.
    void Get();

    /// The gift of this showing has been credited.
    bool claimed() const { return _claimed; }

protected:
    void OnEnableProc() override;

private:
    bool _claimed = false;
};
