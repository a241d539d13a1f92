#pragma once

#include "gameplay/field/ConsumableEvents.h"

namespace tc {

// The player asked to invite friends from this place.
struct EvFacebookInviteRequest {
  TransactionInfo info;
};

}  // namespace tc
