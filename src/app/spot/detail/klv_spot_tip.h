#pragma once
// The one-time tips of the spot screen: the favourite button's tip (KLVSpotTip) belongs to the
// tips queue.

#include "app/onboarding/klv_tips_queue.h"
