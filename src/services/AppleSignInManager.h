#pragma once

#include "platform/engine/Component.h"

namespace tc {

// The phone maker's sign-in: scenes may hold it, but it does nothing and its button stays
// hidden.
class AppleSignInManager : public platform::Component {};

}  // namespace tc
