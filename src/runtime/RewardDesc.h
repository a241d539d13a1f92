#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/Archive.h"
#include "runtime/EnumUtils.h"
#include "runtime/ItemUnit.h"

namespace tc {

// Stored as its number.
enum class LevelRewardType : int32_t {
  None = 0,
  MysteryBox = 1,
  Obsolete__TutorialBox = 2,
  Key = 3,
};

inline constexpr EnumName<LevelRewardType> kLevelRewardTypeNames[] = {
    {LevelRewardType::None, "None"},
    {LevelRewardType::MysteryBox, "MysteryBox"},
    {LevelRewardType::Obsolete__TutorialBox, "Obsolete__TutorialBox"},
    {LevelRewardType::Key, "Key"},
};
constexpr EnumTable<LevelRewardType> EnumTableOf(LevelRewardType) {
  return {"LevelRewardType", kLevelRewardTypeNames};
}

// One weighted reward option. `consumables` stays absent until stored data fills it.
class RewardDesc {
 public:
  int32_t weight = 1;
  std::optional<std::vector<ItemUnit>> consumables;

  void Serialize(platform::Archive& a) {
    a.Field("weight", weight).Field("consumables", consumables);
  }
};

// A level's reward options of one kind.
class LevelRewardDesc {
 public:
  tc::LevelRewardType LevelRewardType = tc::LevelRewardType::None;
  std::vector<RewardDesc> rewards;

  void Serialize(platform::Archive& a) {
    a.Field("LevelRewardType", LevelRewardType).Field("rewards", rewards);
  }
};

}  // namespace tc
