#pragma once

namespace tc::platform {

// The store's own in-app review prompt is not available here; the rate-the-app flow falls
// back to the game's window.
class InAppReview {
 public:
  static bool CanRequestInAppReview() { return false; }
  static void RequestInAppReview() {}
};

}  // namespace tc::platform
