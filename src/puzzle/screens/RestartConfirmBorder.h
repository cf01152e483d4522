#pragma once
// The question before the settings' restart throws the running game away. Confirming closes the
// settings and starts a new game; cancelling returns to the settings.

#include "framework/PopupBase.h"

class RestartConfirmBorder : public OrvoFramework::PopupBase {
public:
    void OnClickConfirm();
    void OnClickCancel();
};
