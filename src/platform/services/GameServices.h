#pragma once

#include "platform/sdk/SdkEvent.h"

namespace tc::platform {

// Stands in for the platform's game-services plugin (sign-in and cloud data). There is no such
// account on this machine: a sign-in is reported at once as a local player signed in.
class GameServices {
 public:
  static GameServices& Instance();

  SdkEvent<> OnSignInFailed;
  SdkEvent<bool> OnSignInChanged;  // signed in

  void Authenticate(bool loadCloudData);
  int AuthenticateCount() const { return authenticateCount_; }
  bool SignedIn() const { return signedIn_; }

  // Whether a sign-in succeeds (tests).
  void SetSignInSucceeds(bool succeeds) { signInSucceeds_ = succeeds; }
  // Back to a fresh plugin (tests).
  void Reset();

 private:
  int authenticateCount_ = 0;
  bool signedIn_ = false;
  bool signInSucceeds_ = true;
};

}  // namespace tc::platform
