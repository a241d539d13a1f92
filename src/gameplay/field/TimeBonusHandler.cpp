/*
 * Counts the remaining time down in a chain of single-step timers and pays each step out as score.
 * OnEvent sets the amount and starts the first step; OnStepComplete takes a share off
 * bonusTimeLeft, starts the next step and sends a spark, whose arrival broadcasts the score. The
 * amount drops when a step ends, not when its spark lands, so each spark carries its own credit.
 * The spark marked last also ends the whole process with EvTimeBonusComplete.
 */
#include "gameplay/field/TimeBonusHandler.h"

#include <algorithm>

#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEffects.h"
#include "gameplay/field/FieldSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/FlyController.h"
#include "runtime/ParticleEffectPlayer.h"
#include "runtime/TimerInfo.h"

namespace tc {

void TimeBonusHandler::Serialize(platform::Archive& a) {
  a.Field("soundTimeBonusTileAdded", soundTimeBonusTileAdded);
}

const FieldSettings& TimeBonusHandler::Settings() const {
  // Default settings stand in when there is no field or it has none, so callers can use the
  // reference without a check.
  static const FieldSettings defaults;
  return field && field->fieldSettings ? *field->fieldSettings : defaults;
}

void TimeBonusHandler::OnEvent(const EvActivateTimeBonus& ev) {
  // Ends a step left from an earlier activation before its figures are overwritten.
  timerOrNull.reset();
  levelTimeLimit = ev.levelTimeLimit;
  levelTimeBonusCoef = ev.levelTimeBonusCoef;
  creditedTimePerEmissionInMS = static_cast<float>(Settings().timeBonusCreditedTimePerEmission);
  // In milliseconds: a limit of 120000 with 90000 spent leaves 30000 to credit.
  bonusTimeLeft = ev.levelTimeLimit - ev.spentTimeOnLevel;
  if (bonusTimeLeft <= 0 || creditedTimePerEmissionInMS < 1.f) {
    // Nothing to credit (or nothing creditable per step): done at once.
    bonusTimeLeft = std::max<int64_t>(0, bonusTimeLeft);
    EventManager::Broadcast(EvTimeBonusComplete{});
    return;
  }
  StartTimeBonusTimer();
  SyncLevelTimer timer;
  if (platform::Transform* view = EventManager::SyncBroadcast(timer).view) {
    if (auto prepared = FieldEffects::Load(Settings().timerEffectTemplate)) {
      if (auto* player = view->GetGameObject().AddComponent<ParticleEffectPlayer>())
        player->Init(prepared, *view, {}, nullptr);
    }
    // Listened for only when a timer display exists; without one, a speed-up event changes
    // nothing.
    EventManager::Subscribe<&TimeBonusHandler::OnSpeedUpBonusEffect>(this);
  }
}

void TimeBonusHandler::StartTimeBonusTimer() {
  const FieldSettings& settings = Settings();
  // The step length comes from Presentation(), not from the Current() generator that symbol
  // dealing draws from.
  const int step = platform::Random::Presentation().Range(settings.timeBonusMinEffectEmissionPeriod,
                                                     settings.timeBonusMaxEffectEmissionPeriod);
  // The last step may be shorter: with 250 left and 1000 per step, it counts down only 250.
  creditedTimePerEmissionInMS =
      std::min(creditedTimePerEmissionInMS, static_cast<float>(bonusTimeLeft));
  timerOrNull.emplace(
      TimerType::EngineGraphic, step, [this] { OnStepComplete(); },
      [this](TimerInfo& info) {
        // Only the display moves within a step: 5000 left, 1000 per step and half the step done
        // show 4500, while bonusTimeLeft stays 5000 until the step ends.
        const auto shown = static_cast<int64_t>(info.Progress() * creditedTimePerEmissionInMS);
        EventManager::Broadcast(EvLevelTimeChanged{bonusTimeLeft - shown, levelTimeLimit, false});
      });
}

void TimeBonusHandler::OnStepComplete() {
  timerOrNull.reset();
  // At least a millisecond a step, whatever the speed-up did, so the count always ends.
  const int64_t chunk = std::max<int64_t>(1, static_cast<int64_t>(creditedTimePerEmissionInMS));
  // The final credit is cut to what is left: 300 left with a chunk of 1000 credits 300, so the
  // credits add up to the starting time.
  const int64_t credited = std::min(bonusTimeLeft, chunk);
  bonusTimeLeft = std::max<int64_t>(0, bonusTimeLeft - chunk);
  const bool last = bonusTimeLeft == 0;
  // Must follow the subtraction, because the new step caps its share by the lowered bonusTimeLeft.
  if (!last) StartTimeBonusTimer();
  EventManager::Broadcast(EvLevelTimeChanged{bonusTimeLeft, levelTimeLimit, false});
  SendSpark(credited, last);
}

void TimeBonusHandler::SendSpark(int64_t credited, bool last) {
  SyncLevelTimer timer;
  platform::Transform* view = EventManager::SyncBroadcast(timer).view;
  SyncStarProgressBarHeadPosition head;
  const auto target = EventManager::SyncBroadcast(head).headPosition;
  const FieldSettings& settings = Settings();
  platform::GameObject* spark = nullptr;
  if (view && target) {
    const auto prepared = FieldEffects::Load(settings.timeBonusEffectTemplate);
    // Without a template a bare object makes the flight, so the credit still arrives through the
    // same callback.
    spark = prepared ? platform::Instantiate(prepared) : platform::GameObject::Create("TimeBonus");
  }
  if (!spark) {
    OnSparkArrived(credited, last);
    return;
  }
  platform::Transform& t = spark->GetTransform();
  t.SetPosition(view->Position());
  t.SetRotation(view->Rotation());
  auto flight = std::make_unique<BezierTrajectory>(
      TimerType::EngineGraphic, t, t.LocalPosition() + settings.timeBonusEffectOffsets, *target,
      t.LocalScale(), settings.timeBonusEffectParameters, 0);
  // The credit and the last mark are copied, since later steps change the members during the
  // flight. The life check keeps a spark from calling a handler that is gone; its credit is then
  // dropped.
  FlyController::AddFlyer(*spark, std::move(flight), [this, life = Life(), credited, last] {
    if (life.Alive()) OnSparkArrived(credited, last);
  });
}

void TimeBonusHandler::OnSparkArrived(int64_t credited, bool last) {
  soundTimeBonusTileAdded.Play();
  EventManager::Broadcast(EvAddScoreForTimeBonus{credited, levelTimeLimit, levelTimeBonusCoef});
  if (!last) return;
  EventManager::Unsubscribe<&TimeBonusHandler::OnSpeedUpBonusEffect>(this);
  EventManager::Broadcast(EvTimeBonusComplete{});
}

void TimeBonusHandler::OnSpeedUpBonusEffect(const EvSpeedUpBonusEffect&) {
  // Repeated events multiply: with a coefficient of 2, a share of 1000 becomes 2000, then 4000.
  // The running step already uses the new share when it completes.
  creditedTimePerEmissionInMS *= Settings().timeBonusSpeedUpCoef;
}

// Stopping midway credits nothing for the unfinished step and sends no completion. The speed-up
// subscription is made outside the base class, so it is dropped here.
void TimeBonusHandler::Dispose() {
  FieldEventHandler::Dispose();
  EventManager::Unsubscribe<&TimeBonusHandler::OnSpeedUpBonusEffect>(this);
  timerOrNull.reset();
}

}  // namespace tc
