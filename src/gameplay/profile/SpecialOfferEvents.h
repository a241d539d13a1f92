#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/SpecialOfferId.h"

namespace tc {

namespace platform {
class Transform;
}  // namespace platform

// Answered by the offer with that id: its configuration, and whether its countdown runs.
struct SyncActiveSpecialOffer : Request {
  SpecialOfferId id = SpecialOfferId::None;
  std::optional<SpecialOfferGameConfig> desc;
  bool isActve = false;
};

// One countdown tick of an offer that has an icon; 0 left ends the period.
struct EvSpecialOfferTimerUpdated {
  SpecialOfferId id = SpecialOfferId::None;
  int64_t timeLeftInMS = 0;
  std::string timeText;
};

// Where offer icons go on the map HUD; null when no view is enabled.
struct SyncSpecialOfferSlot : Request {
  platform::Transform* slot = nullptr;
};

// What the offer window is opened with.
struct SpecialOfferWindowContext {
  SpecialOfferGameConfig desc;

  void Serialize(platform::Archive& a) { a.Field("desc", desc); }
};

// The countdown icon of an offer as the offer drives it.
class ISpecialOfferIcon {
 public:
  virtual void Init(const SpecialOfferGameConfig& desc) = 0;
  virtual void UpdateTimer(const std::string& text) = 0;

 protected:
  ~ISpecialOfferIcon() = default;
};

}  // namespace tc
