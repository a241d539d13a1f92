#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tc {

// An analytics error report; nothing handles it yet.
struct EvTrackError {
  std::string type;
  std::string message;
  std::string details;
};

// A funnel milestone a flow has passed.
struct EvMilestoneAchieved {
  std::string name;
};

// A named point of the game, tracked as a custom analytics event named after `name`.
struct PointsInGame {
  std::string name;
  std::string pointInGame;

  static PointsInGame timeElapLoad() { return {"timeElapLoad", "Initial Loading over"}; }
};

// A funnel milestone was tracked.
struct EvTrackMilestoneCompleted {
  std::string name;
};

// Analytics of the user segment.
struct EvTrackUserSegment {
  std::string segmentName;
};

struct EvTrackPointInGame {
  PointsInGame point;
  float realtimeSinceStartup = 0.f;  // seconds
};

// A tapped UI element (a dialog's skip button, ...).
struct EvTrackUIElementClick {
  std::string uiElementName;
  std::string location;
  std::string type;
  std::string screenName;
};

// A rating given in the rate-the-app window; grade empty when none was chosen.
struct EvRateUIElementClick {
  std::string uiElementName;
  std::string location;
  std::string type;
  std::optional<int32_t> grade;
};

struct EvTrackShareComplete {
  std::string reason;
  std::string location;
};

struct EvTrackSendGift {
  std::string location;
};

}  // namespace tc
