#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/present/Animator.h"
#include "platform/present/ObjectRef.h"
#include "runtime/IntAnimation.h"
#include "runtime/OneArgumentEvents.h"
#include "services/AvatarLoading.h"
#include "services/LeaderboardController.h"
#include "ui/ScrollRectOptimiser.h"
#include "ui/windows/LevelLeaderboardHost.h"

namespace tc {

using LeaderboardRow = std::shared_ptr<LeaderboardUser>;

// Where the player's row stands and where a new best score puts it.
struct LeaderboardPlaces {
  int own = -1;  // -1: no own row
  int target = -1;
  bool isNewHiscore = false;
  bool isPlaceGrowUp = false;
};
LeaderboardPlaces FindLeaderboardPlaces(const std::vector<LeaderboardUser>& rows, int32_t newScore);

// One leaderboard row: place, picture, name, score, the heart and the own-row marker.
class LeaderBoardElement : public IListOptimisedElement<LeaderboardRow> {
 public:
  StringEvent updatePlace;
  StringEvent updateName;
  StringEvent updateScore;
  BoolEvent is1stPlace;
  BoolEvent is2ndPlace;
  BoolEvent is3rdPlace;
  BoolEvent is4thPlace;
  BoolEvent canMakeLifeGift;
  BoolEvent isLifeGifted;
  BoolEvent isMe;
  // The row's animator (with the bool "Up"); may be empty.
  RowLift lift;
  // The row's player's picture, made the first time the row is drawn.
  AvatarSlot avatar;
  std::string myNameTextId = "leaderboard_me";

  const LeaderboardRow& data() const override { return userOrNull_; }
  bool Up() const override;
  void SetUp(bool up) override;
  void Refresh(int index, const LeaderboardRow& user) override;
  void Refresh() override;
  void Animate(float progress, const LeaderboardRow& target) override;
  void UpdateIndexInArray(int index) override;
  // The heart button.
  void OnClick();

  int IndexInArray() const { return indexInArray_; }
  AvatarLoader* AvatarImageOrNull() const { return avatar.LoaderOrNull(); }
  void Serialize(platform::Archive& a) override;

 private:
  int indexInArray_ = 0;
  int32_t prevScore_ = 0;
  LeaderboardRow userOrNull_;
};

// The level's friends leaderboard in the pre-level and results windows; after a new best the
// player's row climbs to its new place and counts up to the new score.
class LeaderBoardPanel : public ScrollRectOptimiser<LeaderboardRow, LeaderBoardElement>,
                         public ILevelLeaderboardPanel {
 public:
  static constexpr int32_t kScoreCountMs = 200;

  void Initialize(const LevelId& levelId) override;
  void UpdateContent();
  bool IsPlaceGrowUp() const override { return isPlaceGrowUp_; }
  bool IsNewHiscore() const override { return isNewHiscore_; }
  const LevelId& GetLevelId() const { return levelId_; }
  bool Counting() const { return scoreAnimationOrNull_ && scoreAnimationOrNull_->Running(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnLeaderBoardUpdated(const EvLeaderBoardUpdated&);
  void StartScoreCount(LeaderBoardElement& row, int32_t target);

  LevelId levelId_;
  std::unique_ptr<IntAnimation> scoreAnimationOrNull_;
  bool isPlaceGrowUp_ = false;
  bool isNewHiscore_ = false;
};

}  // namespace tc
