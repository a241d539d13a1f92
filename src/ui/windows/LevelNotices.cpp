/*
 * Runs two kinds of notice shown during a level. One adds up frame time and closes itself; the
 * other queues three animations on a skeleton and broadcasts EvBonusAnimationComplete once, when
 * the idle ends or at once if there is no idle to wait for. A tap closes the first kind but only
 * broadcasts a speed-up for the second.
 */
#include "ui/windows/LevelNotices.h"

#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Time.h"
#include "platform/engine/WeakRef.h"
#include "ui/UiComponents.h"

namespace tc {

void TimedNotice::Update() {
  Window::Update();
  // Without the Closed check, frames after the closing would call Close again.
  if (Closed() || closeAfterSeconds <= 0.f) return;
  // With the default of 2.5 and frames of 0.5 seconds, the fifth frame closes the notice.
  shownSeconds_ += platform::Time::deltaTime;
  if (shownSeconds_ >= closeAfterSeconds) Close();
}

void TimedNotice::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("closeAfterSeconds", closeAfterSeconds);
}

void BonusNotification::Start() {
  Window::Start();
  auto* graphic = skeletonAnimation.Get<platform::SkeletonGraphic>(*this);
  platform::AnimationState* state = graphic ? graphic->GetAnimationState() : nullptr;
  if (state) {
    graphic->SetEnabled(true);
    state->ClearTrack(0);
    state->SetAnimation(0, appear, false);
    // The idle loops, so it is the disappear animation queued behind it, with a delay of 1, that
    // brings it to an end.
    idleTrack_ = state->AddAnimation(0, idle, true, 0.f);
    state->AddAnimation(0, disappear, false, 1.f);
    // The listener stays on the animation state, so it holds the notice weakly and does nothing
    // once the notice is gone.
    state->End.push_back([life = platform::WeakRef<BonusNotification>(this)](platform::TrackEntry& e) {
      if (BonusNotification* self = life.Get()) self->OnTrackEnd(e);
    });
  }
  // Without its skeleton or its idle the notice would hold the level's completion for ever.
  if (!idleTrack_) {
    announced_ = true;
    EventManager::Broadcast(EvBonusAnimationComplete{});
  }
}

void BonusNotification::OnTrackEnd(platform::TrackEntry& entry) {
  // End is reported for the other entries on this state as well; comparing addresses picks out the
  // idle.
  if (announced_ || &entry != idleTrack_.get()) return;
  // Set before the broadcast, so an end reported from inside it cannot announce a second time.
  announced_ = true;
  EventManager::Broadcast(EvBonusAnimationComplete{});
}

// Neither closes the notice nor touches its animation; listeners decide what speeding up means.
void BonusNotification::OnClick() { EventManager::Broadcast(EvSpeedUpBonusEffect{}); }

void BonusNotification::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("skeletonAnimation", skeletonAnimation)
      .Field("appear", appear)
      .Field("idle", idle)
      .Field("disappear", disappear);
}

void RegisterLevelNotices() {
  RegisterWindow<TimedNotice>("TimedNotice").Method<&TimedNotice::OnClick>("OnClick");
  RegisterWindow<BonusNotification>("BonusNotification")
      .Method<&BonusNotification::OnClick>("OnClick");
}

}  // namespace tc
