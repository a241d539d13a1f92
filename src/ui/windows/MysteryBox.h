#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gameplay/profile/Consumables.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"
#include "runtime/AudioEvent.h"
#include "runtime/ItemUnit.h"

namespace tc {

namespace platform {
class SkeletonGraphic;
}  // namespace platform

struct SyncMysteryBox;

// One reward risen out of an opened box: its consumable's icon beside its count, kept on one of
// the box's bones.
class MysteryBoxRewardView : public platform::Component {
 public:
  ConsumableIconType iconType = ConsumableIconType::Icon92;
  platform::ObjectRef image;
  platform::ObjectRef text;

  void Init(platform::SkeletonGraphic& skeleton, const ItemUnit& item, const std::string& boneName);
  const ItemUnit& Item() const { return item_; }
  // "+50", or the time of unlimited lives.
  static std::string CountText(const ItemUnit& item);

  void Serialize(platform::Archive& a) override;

 private:
  ItemUnit item_;
};

// The box on the reward window: it appears, idles, and once opened shows up to four rewards on
// its bones.
class MysteryBox : public platform::Component {
 public:
  std::string appear = "appear";
  std::string idle = "idle";
  std::string open = "open";
  std::string opening = "opening";
  std::string open2 = "open2";
  std::string opening2 = "opening2";
  std::string open3 = "open3";
  std::string opening3 = "opening3";
  std::string open4 = "open4";
  std::string opening4 = "opening4";
  std::vector<std::string> itemAtachments;
  // The box's skeleton on the canvas ("." when it is on this object).
  platform::ObjectRef skeletonAnimation{"."};
  AudioEvent appearSound;
  AudioEvent soundOnOpenStarted;
  AudioEvent soundOnOpenCompleted;
  platform::TemplateRef rewardViewTemplate;
  float appearDelay = 0.f;

  bool Opened() const { return opened_; }
  void SetOpened(bool opened) { opened_ = opened; }

  // Plays the opening for as many rewards as there are and raises one view per reward.
  void Open(const std::vector<ItemUnit>& items);
  // The one-shot and the looped animation for n rewards.
  std::pair<std::string, std::string> GetOpenAnimations(size_t n) const;
  const std::vector<MysteryBoxRewardView*>& RewardViews() const { return views_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnSyncMysteryBox(SyncMysteryBox& request);
  platform::SkeletonGraphic* Skeleton() const;

  bool opened_ = false;
  std::vector<MysteryBoxRewardView*> views_;
};

void RegisterMysteryBox();

}  // namespace tc
