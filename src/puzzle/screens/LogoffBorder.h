#pragma once
// The log-off confirmation of the start screen. Confirming forgets this device's player: every preference,
// the unfinished game and the player record (cash balance included) go back to their defaults, except the
// tutorial progress, so the tutorial is not repeated; then the host logs out and the game logs in to the
// server again as a new player.

#include "framework/PopupBase.h"

class LogoffBorder : public OrvoFramework::PopupBase {
public:
    void OnClickConfirm();
    void OnClickCancel();
};
