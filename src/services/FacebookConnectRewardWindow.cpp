#include "services/FacebookConnectRewardWindow.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/FxAutoDestroyer.h"
#include "runtime/GlobalCache.h"
#include "services/FacebookEvents.h"
#include "ui/windows/ConsumableBarView.h"

namespace tc {

namespace {

platform::Vector2 Middle(const platform::ScreenRect& r) {
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// The offset, in `parent`'s units, that shows a child anchored at the middle of `parent` at
// the middle of `from` on the screen: the windows and the bars are canvases of their own, so
// the place is kept on the screen, not in the transforms.
platform::Vector3 OffsetOnScreen(const platform::RectTransform& parent,
                                 const platform::RectTransform& from) {
  const platform::Vector2 to = Middle(parent.WorldRect());
  const platform::Vector2 at = Middle(from.WorldRect());
  const platform::Vector2 scale = parent.WorldScale();
  return {scale.x != 0.f ? (at.x - to.x) / scale.x : 0.f,
          scale.y != 0.f ? (at.y - to.y) / scale.y : 0.f, 0.f};
}

}  // namespace

FacebookConnectRewardWindow::FacebookConnectRewardWindow() = default;
FacebookConnectRewardWindow::~FacebookConnectRewardWindow() = default;

void FacebookConnectRewardWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("effectTemplate", effectTemplate)
      .Field("transformEffectStart", transformEffectStart)
      .Field("transformEffectTime", transformEffectTime);
}

void FacebookConnectRewardWindow::CollectRewardAndClose() {
  if (collecting_) return;
  SyncCoinsPanelFind bar;
  if (!EventManager::SyncBroadcast(bar).view) {
    Close();
    return;
  }
  collecting_ = true;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, true});
  platform::GameObject* start = transformEffectStart.Resolve(*this);
  const auto original = effectTemplate.Empty() ? nullptr : effectTemplate.Get();
  platform::GameObject* effect =
      start && original ? platform::Instantiate(original, &start->GetTransform()) : nullptr;
  auto* destroyer = effect ? effect->GetComponent<FxAutoDestroyer>() : nullptr;
  if (!destroyer) {
    platform::Log::Error("FacebookConnectRewardWindow: no effect with an FxAutoDestroyer from '" +
                         effectTemplate.Path() + "' at '" + transformEffectStart.Path() + "'");
    if (effect) platform::Destroy(effect);
    EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
    OnEffectFinished();
    return;
  }
  effect_ = platform::WeakRef<platform::GameObject>(effect);
  platform::Transform& flying = effect->GetTransform();
  flying.SetParent(bar.view, false);
  const auto* from = start->GetComponent<platform::RectTransform>();
  const auto* to = bar.view->GetGameObject().GetComponent<platform::RectTransform>();
  if (from && to) flying.SetLocalPosition(OffsetOnScreen(*to, *from));
  // The bar's own place is the middle of its frame: the curve's control point and its end.
  trajectoryOrNull_ = std::make_unique<BezierTrajectory>(
      TimerType::GameChoreographyGraphic, flying, platform::Vector3{}, platform::Vector3{},
      flying.LocalScale(),
      TrajectoryParameters(transformEffectTime, EasingFunction::Ease::Linear,
                           EasingFunction::Ease::Linear),
      0);
  EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
  destroyer->Init([self = platform::WeakRef<FacebookConnectRewardWindow>(this)] {
    if (FacebookConnectRewardWindow* window = self.Get()) window->OnEffectFinished();
  });
}

void FacebookConnectRewardWindow::OnEffectFinished() {
  trajectoryOrNull_.reset();
  FinishCollecting();
  Close();
}

void FacebookConnectRewardWindow::FinishCollecting() {
  if (!collecting_) return;
  collecting_ = false;
  EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::Local});
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, false});
}

// A window gone before its effect ended still lets the balance catch up and the locks go; its
// effect, under the bar of another canvas, goes with it.
void FacebookConnectRewardWindow::OnDestroy() {
  trajectoryOrNull_.reset();
  FinishCollecting();
  if (platform::GameObject* effect = effect_.Get()) platform::Destroy(effect);
  Window::OnDestroy();
}

}  // namespace tc
