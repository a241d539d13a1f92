/*
 * Keeps the running score of a level and derives the stars and progress from it. Activating a
 * field clears the totals and copies the star thresholds; matches and the time bonus then add
 * points, after which the progress is recomputed and reported. On completion the star cheats are
 * applied, a won level with thresholds gets at least one star, and the final figures go into the
 * request. Totals are clamped to the int32 range instead of wrapping.
 */
#include "gameplay/level/ScoreController.h"

#include <limits>

#include "runtime/Choreography.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/ComboController.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelMath.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/present/Renderers.h"
#include "runtime/GlobalCache.h"

namespace tc {

void ScoreController::Serialize(platform::Archive& a) {
  a.Field("scoreEffectTemplate", scoreEffectTemplate);
}

void ScoreController::Awake() {
  ComboController* combo = GetComponent<ComboController>();
  if (!combo) combo = platform::FindObjectOfType<ComboController>(true);
  // May stay empty; matches then count with a multiplier of 1.
  combo_ = combo;
}

void ScoreController::OnEnable() {
  EventManager::Subscribe<&ScoreController::OnActivateField>(this);
  EventManager::Subscribe<&ScoreController::OnTilesMatched>(this);
  EventManager::Subscribe<&ScoreController::OnAddScoreForTimeBonus>(this);
  EventManager::Subscribe<&ScoreController::OnSyncScoreOnLevelCompleted>(this);
  EventManager::Subscribe<&ScoreController::OnSyncScoreState>(this);
  EventManager::Subscribe<&ScoreController::OnGameModeStatusChanged>(this);
  EventManager::Subscribe<&ScoreController::OnSyncRequestProgressParams>(this);
}

void ScoreController::OnDisable() {
  EventManager::Unsubscribe<&ScoreController::OnActivateField>(this);
  EventManager::Unsubscribe<&ScoreController::OnTilesMatched>(this);
  EventManager::Unsubscribe<&ScoreController::OnAddScoreForTimeBonus>(this);
  EventManager::Unsubscribe<&ScoreController::OnSyncScoreOnLevelCompleted>(this);
  EventManager::Unsubscribe<&ScoreController::OnSyncScoreState>(this);
  EventManager::Unsubscribe<&ScoreController::OnGameModeStatusChanged>(this);
  EventManager::Unsubscribe<&ScoreController::OnSyncRequestProgressParams>(this);
}

void ScoreController::OnActivateField(const EvActivateField& ev) {
  score_ = tileBonus_ = timeBonus_ = starsCount_ = 0;
  progress_ = 0.f;
  if (!ev.level) {
    scoresOrNull_.reset();
    return;
  }
  // A reference, so a computed threshold is written into the level itself. Activating the same
  // level again finds it filled in, unless it came out as 0.
  std::vector<int32_t>& scores = ev.level->scoresForStars;
  if (!scores.empty() && scores.front() == 0) {
    const int64_t basic = GameConfigController::Current().GetConfig().GetTileScore(
        TileType::Basic, false);
    // A first threshold of 0 means it is derived from the layout: with a basic price of 10 and 144
    // cells it becomes 1440.
    scores.front() = SaturateToInt32(basic * static_cast<int64_t>(ev.level->layout.size()));
  }
  scoresOrNull_ = scores;
}

void ScoreController::OnTilesMatched(const EvTilesMatched& ev) {
  const bool bonus = ev.reason == MatchReason::TileBonus;
  const GameConfig& config = GameConfigController::Current().GetConfig();
  const auto price = [&](const Tile* tile) -> int64_t {
    return tile ? config.GetTileScore(tile->tileType, bonus) : 0;
  };
  ComboController* combo = combo_.Get();
  // Read before this match promotes it: a promotion counts from the next match on.
  const int32_t m = combo ? combo->Multiplier() : 1;
  // Two tiles priced 10 at multiplier 3 make 60; a missing tile adds 0. The arithmetic is 64-bit,
  // so it is clamped only at the end.
  const int32_t pairScore =
      SaturateToInt32((price(ev.tiles.Item1()) + price(ev.tiles.Item2())) * static_cast<int64_t>(m));
  // Sent before the points are added: a listener that asks for the score state here still gets the
  // old total.
  EventManager::Broadcast(EvTilesMatchStatistics{ev.tiles, ev.reason, pairScore, m});

  if (!SkipChoreographies() && ev.tiles.Item1()) {
    PlayScoreEffect(*ev.tiles.Item1(), pairScore);
  }
  if (combo) combo->OnMatchHappens(bonus);
  // The bonus is a part of the score, not an extra beside it, so the same points go into both
  // totals.
  if (bonus) AddPoints(tileBonus_, pairScore);
  AddPoints(score_, pairScore);
  UpdateProgress();
  ReportScoreUpdate();
}

void ScoreController::OnAddScoreForTimeBonus(const EvAddScoreForTimeBonus& ev) {
  int32_t bonus = 0;
  // The limit check also guards the division below. Without a limit or thresholds the bonus is 0,
  // and the score is still reported.
  if (ev.levelTimeLimit > 0 && scoresOrNull_ && !scoresOrNull_->empty()) {
    const float share = static_cast<float>(ev.creditedTime) / static_cast<float>(ev.levelTimeLimit);
    // With a coefficient of 0.5, 30 of 120 credited and a first threshold of 1000, the bonus is
    // 0.5 * 0.25 * 1000 = 125; fractions are cut off.
    bonus = TruncateToInt32(ev.levelTimeBonusCoef * share *
                            static_cast<float>(scoresOrNull_->front()));
  }
  AddPoints(score_, bonus);
  AddPoints(timeBonus_, bonus);
  UpdateProgress();
  ReportScoreUpdate();
}

void ScoreController::OnSyncScoreOnLevelCompleted(SyncScoreOnLevelCompleted& request) {
  constexpr CheatId kStarCheats[] = {CheatId::Get1Star, CheatId::Get2Star, CheatId::Get3Star};
  if (!request.levelFailed && scoresOrNull_) {
    const std::vector<int32_t>& scores = *scoresOrNull_;
    // Runs upwards, so with several cheats active the highest one that has a threshold wins.
    for (size_t k = 1; k <= 3; ++k) {
      SyncCheatState cheat;
      cheat.id = kStarCheats[k - 1];
      if (scores.size() < k || !EventManager::SyncBroadcast(cheat).active) continue;
      const int32_t last = scores.back();
      // The cheat replaces the earned score with the exact threshold: for 100, 200, 400 the
      // two-star cheat gives a score of 200 and a progress of 0.5.
      score_ = scores[k - 1];
      starsCount_ = static_cast<int32_t>(k);
      progress_ = last > 0 ? static_cast<float>(score_) / static_cast<float>(last) : 0.f;
      tileBonus_ = 0;
      timeBonus_ = 0;
    }
  }
  // A star cheat acts on one completion only.
  for (CheatId id : kStarCheats) EventManager::Broadcast(EvUpdateCheat{id, false});
  // A win below the first threshold still earns one star. The score stays as earned, but progress
  // is that of the first threshold: 100 of 400 gives 0.25.
  if (!request.levelFailed && starsCount_ == 0 && scoresOrNull_ && !scoresOrNull_->empty()) {
    const int32_t last = scoresOrNull_->back();
    progress_ = last > 0 ? static_cast<float>(scoresOrNull_->front()) / static_cast<float>(last)
                         : 0.f;
    starsCount_ = 1;
    ReportScoreUpdate();
  }
  request.score = score_;
  request.tileBonus = tileBonus_;
  request.timeBonus = timeBonus_;
  request.starsCount = starsCount_;
  request.progress = progress_;
}

void ScoreController::OnSyncScoreState(SyncScoreState& request) {
  request.starsCount = starsCount_;
  request.score = score_;
  request.progress = progress_;
}

void ScoreController::OnGameModeStatusChanged(const EvGameModeStatusChanged& ev) {
  if (ComboController* combo = combo_.Get()) combo->SetEnabled(ev.enabled);
}

void ScoreController::OnSyncRequestProgressParams(SyncRequestProgressParams& request) {
  // Points into this component's own copy, which the next field activation replaces, so it must
  // not be kept beyond that.
  request.scoreForEachStarsOrNull = scoresOrNull_ ? &*scoresOrNull_ : nullptr;
}

void ScoreController::UpdateProgress() {
  if (!scoresOrNull_) {
    starsCount_ = 0;
    return;
  }
  const std::vector<int32_t>& scores = *scoresOrNull_;
  if (!scores.empty()) {
    // Measured against the last threshold and not capped: 500 points of 400 give 1.25.
    progress_ = scores.back() > 0 ? static_cast<float>(score_) / static_cast<float>(scores.back())
                                  : 0.f;
  }
  int32_t stars = 0;
  // Each threshold reached adds one star: 250 points against 100, 200, 400 make 2.
  for (int32_t t : scores) stars += score_ >= t;
  starsCount_ = stars;
}

void ScoreController::ReportScoreUpdate() {
  EventManager::Broadcast(EvScoreChanged{starsCount_, score_, progress_});
}

void ScoreController::PlayScoreEffect(const Tile& tile, int32_t pairScore) {
  if (scoreEffectTemplate.Empty()) return;
  platform::GameObject* effect = platform::Instantiate(scoreEffectTemplate.Get(), nullptr);
  if (!effect) return;
  effect->GetTransform().SetPosition(tile.Bounds(true).center);
  const std::string text = "+" + std::to_string(pairScore);
  // A TextMesh is preferred over a Text; an effect with neither still appears, without the points.
  if (auto* mesh = effect->GetComponentInChildren<platform::TextMesh>(true)) {
    mesh->SetText(text);
  } else if (auto* label = effect->GetComponentInChildren<platform::Text>(true)) {
    label->SetText(text);
  }
}

void ScoreController::AddPoints(int32_t& total, int64_t points) {
  // Widened before adding, since the sum could overflow int32 before it is clamped.
  total = SaturateToInt32(static_cast<int64_t>(total) + points);
}

}  // namespace tc
