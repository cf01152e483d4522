#pragma once
// The rules popup of the withdraw panel: how videos fill the bars, the tiers and their conditions, and
// how a withdrawal is reviewed and paid. Its text is part of its template; it has no behaviour of its own.

#include "framework/PopupBase.h"

class RedPacketRule : public OrvoFramework::PopupBase {};
