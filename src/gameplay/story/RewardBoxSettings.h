#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Archive.h"
#include "runtime/EnumUtils.h"

namespace tc {

// The skin of a level's mystery box (the level object's rewardBoxType).
enum class RewardBoxType : int32_t { None = 0, Red = 1, Silver = 2, Golden = 3 };

inline constexpr EnumName<RewardBoxType> kRewardBoxTypeNames[] = {
    {RewardBoxType::None, "None"},
    {RewardBoxType::Red, "Red"},
    {RewardBoxType::Silver, "Silver"},
    {RewardBoxType::Golden, "Golden"},
};
constexpr EnumTable<RewardBoxType> EnumTableOf(RewardBoxType) {
  return {"RewardBoxType", kRewardBoxTypeNames};
}

// The box skeleton's skin names per box type, shared by the reward box windows and the boxes
// standing on the map's pins (data/config/reward_box_settings.json).
class RewardBoxSettings {
 public:
  static constexpr const char* kPath = "config/reward_box_settings.json";

  std::string silverBoxSkinName;
  std::string goldenBoxSkinName;
  std::string redBoxSkinName;

  // Empty for None and any value that is no box type: the skin stays as the data has it.
  std::string GetSkinName(RewardBoxType type) const;
  std::string GetSkinName(int32_t type) const { return GetSkinName(static_cast<RewardBoxType>(type)); }

  // The running engine's copy, read on first use; a file that cannot be read leaves every
  // name empty, with the reason logged.
  static const RewardBoxSettings& Shared();

  void Serialize(platform::Archive& a) {
    a.Field("silverBoxSkinName", silverBoxSkinName)
        .Field("goldenBoxSkinName", goldenBoxSkinName)
        .Field("redBoxSkinName", redBoxSkinName);
  }
};

}  // namespace tc
