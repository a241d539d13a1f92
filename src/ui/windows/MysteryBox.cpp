/*
 * Runs a reward box on track 0 of one skeleton: an appearance, a looped idle, then on Open a
 * one-shot opening and a loop picked by the number of rewards. Open also makes the reward views,
 * each of which follows its own bone of that same skeleton. The shared state is opened_: it keeps
 * Open from running twice, and an enabled box reports it to whoever broadcasts SyncMysteryBox.
 */
#include "ui/windows/MysteryBox.h"

#include "events/EventManager.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Canvas.h"
#include "platform/present/Skeleton.h"
#include "platform/present/Widgets.h"
#include "runtime/LogUtils.h"
#include "runtime/TimerUtils.h"

namespace tc {

// --- MysteryBoxRewardView ---

std::string MysteryBoxRewardView::CountText(const ItemUnit& item) {
  // For this type the count is minutes: 30 becomes 1800 seconds. The cast comes before the
  // multiplication so that a large count does not overflow 32 bits.
  if (item.type == ConsumableType::UnlimitedLivesInMinutes) {
    return TimerUtils::CreateTimeStringAdvanced(static_cast<int64_t>(item.count) * 60, 1);
  }
  return "+" + std::to_string(item.count);
}

void MysteryBoxRewardView::Init(platform::SkeletonGraphic& skeleton, const ItemUnit& item,
                                const std::string& boneName) {
  item_ = item;
  SyncConsumableDesc request;
  request.type = item.type;
  const ConsumableDesc* desc = EventManager::SyncBroadcast(request).desc;
  if (auto* icon = image.Get<platform::Image>(*this)) {
    const std::string sprite = desc ? desc->GetIconByType(iconType) : std::string();
    if (!sprite.empty()) icon->SetSprite(sprite);
    // Without a description there is no icon to show, not the template's placeholder.
    icon->GetGameObject().SetActive(!sprite.empty());
  }
  if (auto* label = text.Get<platform::Text>(*this)) label->SetText(CountText(item));
  platform::BoneFollowerGraphic* follower = GetComponent<platform::BoneFollowerGraphic>();
  // A follower already on the template is reused, so the object does not end up with two of them
  // steering it.
  if (!follower) follower = GetGameObject().AddComponent<platform::BoneFollowerGraphic>();
  follower->SetBone(&skeleton, boneName);
}

void MysteryBoxRewardView::Serialize(platform::Archive& a) {
  a.Field("iconType", iconType).Field("image", image).Field("text", text);
}

// --- MysteryBox ---

platform::SkeletonGraphic* MysteryBox::Skeleton() const {
  return skeletonAnimation.Get<platform::SkeletonGraphic>(*this);
}

void MysteryBox::OnEnable() { EventManager::Subscribe<&MysteryBox::OnSyncMysteryBox>(this); }

void MysteryBox::OnDisable() { EventManager::Unsubscribe<&MysteryBox::OnSyncMysteryBox>(this); }

// The answer is appended, not assigned, so several enabled boxes can reply to one request.
void MysteryBox::OnSyncMysteryBox(SyncMysteryBox& request) { request.boxes.push_back({opened_}); }

void MysteryBox::Start() {
  platform::SkeletonGraphic* skeleton = Skeleton();
  platform::AnimationState* state = skeleton ? skeleton->GetAnimationState() : nullptr;
  if (!state) return;
  // Tracks are emptied first so that the appearance is the first entry in the queue and the idle
  // follows it.
  state->ClearTracks();
  if (platform::TrackEntryPtr first = state->AddAnimation(0, appear, false, appearDelay)) {
    // The callback is stored in the track entry, which may outlive the box; the weak reference
    // then yields null and no sound is played.
    const platform::WeakRef<MysteryBox> self(this);
    first->Start.push_back([self](platform::TrackEntry&) {
      if (MysteryBox* box = self.Get()) box->appearSound.Play();
    });
  }
  // Queued behind the one-shot appearance; setting it directly would cut the appearance off.
  state->AddAnimation(0, idle, true, 0.f);
}

std::pair<std::string, std::string> MysteryBox::GetOpenAnimations(size_t n) const {
  switch (n) {
    case 1: return {opening, open};
    case 2: return {opening2, open2};
    case 3: return {opening3, open3};
    case 4: return {opening4, open4};
    // Zero rewards, or more than four, are logged and fall back to the animations for four, so the
    // caller still gets a pair to play.
    default:
      LogUtils::LogErrorFormat("[RewardBox][GetOpenAnimations][Unsupported amount of rewards: {0}]",
                               static_cast<int64_t>(n));
      return {opening4, open4};
  }
}

void MysteryBox::Open(const std::vector<ItemUnit>& items) {
  platform::SkeletonGraphic* skeleton = Skeleton();
  platform::AnimationState* state = skeleton ? skeleton->GetAnimationState() : nullptr;
  // Without an animation state the call leaves opened_ false, so a later call can still open the
  // box. After SetOpened(true) this does nothing at all.
  if (opened_ || !state) return;
  opened_ = true;
  const auto [once, loop] = GetOpenAnimations(items.size());
  // Drops whatever is left of the appearance and the queued idle, as the box may be opened before
  // it has settled. With three rewards and the default names, opening3 then plays once and open3
  // loops.
  state->ClearTrack(0);
  state->SetAnimation(0, once, false);
  soundOnOpenStarted.Play();
  if (platform::TrackEntryPtr looped = state->AddAnimation(0, loop, true, 0.f)) {
    // The completion sound is tied to the start of the loop, which is the moment the one-shot
    // opening gives way to it.
    const platform::WeakRef<MysteryBox> self(this);
    looped->Start.push_back([self](platform::TrackEntry&) {
      if (MysteryBox* box = self.Get()) box->soundOnOpenCompleted.Play();
    });
  }
  // Sent after opened_ is set but before the views are made: a listener called at once sees
  // Opened() true and RewardViews() still empty.
  EventManager::Broadcast(EvMysteryBoxChanged{});
  // The views are made under the box's parent, as siblings of the box and not as its children.
  platform::Transform* parent = GetTransform().Parent();
  for (size_t i = 0; i < items.size(); ++i) {
    // More rewards than bones: the rest are granted but have no place to show.
    if (i >= itemAtachments.size()) break;
    platform::GameObject* made = platform::Instantiate(rewardViewTemplate.Get(), parent);
    auto* view = made ? made->GetComponent<MysteryBoxRewardView>() : nullptr;
    // All rewards share one template, so when it fails for one the loop ends instead of logging
    // the same error for the rest.
    if (!view) {
      LogUtils::LogErrorFormat("[RewardBox] the reward view {0} has no MysteryBoxRewardView",
                               rewardViewTemplate.Path());
      return;
    }
    // Reward and bone are paired by index: the first item goes to the first name in
    // itemAtachments, so the order of both lists matters.
    view->Init(*skeleton, items[i], itemAtachments[i]);
    views_.push_back(view);
  }
}

void MysteryBox::Serialize(platform::Archive& a) {
  // The strings are the keys of the stored values, including the spelling of itemAtachments;
  // renaming one loses the data saved under it.
  a.Field("appear", appear)
      .Field("idle", idle)
      .Field("open", open)
      .Field("opening", opening)
      .Field("open2", open2)
      .Field("opening2", opening2)
      .Field("open3", open3)
      .Field("opening3", opening3)
      .Field("open4", open4)
      .Field("opening4", opening4)
      .Field("itemAtachments", itemAtachments)
      .Field("skeletonAnimation", skeletonAnimation)
      .Field("appearSound", appearSound)
      .Field("soundOnOpenStarted", soundOnOpenStarted)
      .Field("soundOnOpenCompleted", soundOnOpenCompleted)
      .Field("rewardViewTemplate", rewardViewTemplate)
      .Field("appearDelay", appearDelay);
}

void RegisterMysteryBox() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<MysteryBox>("MysteryBox");
  registry.Register<MysteryBoxRewardView>("MysteryBoxRewardView");
}

}  // namespace tc
