#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/present/ObjectRef.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {

struct RateTheAppGameConfig;

// Asks for a rating with a row of stars: a low one opens a mail to support, a high one the
// store page; either is stored, so the prompt does not come back. Cancel stores nothing.
class RateTheAppWindow : public Window {
 public:
  // The star toggles, first star first.
  std::vector<platform::ObjectRef> stars;

  void RateTheApp(int32_t rating);
  void CancelRateTheApp();
  bool Rated() const { return rated_; }

  // The address a rating leads to under that configuration; empty when the configured
  // address is not one this window opens.
  static std::string UrlForRating(int32_t rating, const RateTheAppGameConfig& config);
  // A plain mail address: letters, digits and ._%+- around one @, a dot in the domain.
  static bool IsPlainMailAddress(std::string_view address);

  void Serialize(platform::Archive& a) override;

 private:
  bool rated_ = false;
};

// One star of the window: rates with its number when tapped.
class RateTheAppStar : public platform::Component {
 public:
  int32_t rating = 0;
  void Tap();
  void Serialize(platform::Archive& a) override { a.Field("rating", rating); }
};

}  // namespace tc
