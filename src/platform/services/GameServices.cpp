#include "platform/services/GameServices.h"

namespace tc::platform {

GameServices& GameServices::Instance() {
  static GameServices instance;
  return instance;
}

void GameServices::Authenticate(bool) {
  ++authenticateCount_;
  if (!signInSucceeds_) {
    OnSignInFailed.Raise();
    return;
  }
  if (signedIn_) return;
  signedIn_ = true;
  OnSignInChanged.Raise(true);
}

void GameServices::Reset() { *this = GameServices(); }

}  // namespace tc::platform
