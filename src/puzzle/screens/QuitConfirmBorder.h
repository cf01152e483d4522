#pragma once
// "退出游戏？": the game's own quit question, asked by the back key when no host asks it (off a phone).
// Confirming ends the run (the unfinished game is saved at quit as always); cancelling closes.

#include "framework/PopupBase.h"

class QuitConfirmBorder : public OrvoFramework::PopupBase {
public:
    void OnClickConfirm();
    void OnClickCancel();
};
