#include "gameplay/field/AutoPlayHandler.h"

#include <algorithm>
#include <climits>

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEffects.h"
#include "gameplay/field/HiddenTile.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/field/TileMatchingController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdPause.h"
#include "runtime/CmdSequence.h"
#include "runtime/CmdWaitGameTimeRuns.h"
#include "runtime/CmdWaitLockMode.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/ConditionFunc.h"
#include "runtime/GlobalTimer.h"

namespace tc {

void AutoPlayHandler::OnEvent(const EvAutoPlay&) { AutoPlay(); }

int64_t AutoPlayHandler::GameTime() {
  SyncCurrentTime now;
  now.timerType = TimerType::GameLogic;
  return EventManager::SyncBroadcast(now).time;
}

void AutoPlayHandler::AutoPlay() {
  levelComplete = false;
  lastTaps_ = GameTime();
  lastMatchTime_ = 0;
  firstMatch_ = lastTaps_;
  botSettings = &defaultBotSettings;
  if (platform::Engine::CurrentOrNull()) {
    const auto found = platform::FindObjectsOfType<BotSettings>();
    if (!found.empty()) botSettings = found.front();
  }
  if (field) {
    for (Tile* t : field->tiles) t->SetSelected(false);
  }
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { SubscribeLevelEvents(); }));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { MatchTilesRecursive(); }));
}

void AutoPlayHandler::MatchTilesRecursive() {
  if (levelComplete) return;
  auto hasTiles = std::make_shared<ConditionFunc>([] {
    SyncTilesCount count;
    return EventManager::SyncBroadcast(count).tilesCount > 0;
  });
  auto more = std::make_unique<CmdSequence>();
  more->Add<CmdInvokeAction<>>([this] { SimulateTilesMatching(); });
  more->Add<CmdInvokeAction<>>([this] { MatchTilesRecursive(); });
  executor.AddCommand(std::make_unique<CmdIF>(
      std::move(hasTiles), std::move(more),
      std::make_unique<CmdInvokeAction<>>([this] { UnsubscribeLevelEvents(); })));
}

void AutoPlayHandler::SimulateTilesMatching() {
  const int32_t interval = botSettings ? botSettings->matchInterval : 0;
  auto group = std::make_unique<CmdParallel>();
  // Waiting first: the clicks below may finish the match inside the same call.
  group->Add<CmdWaitEvent<EvTilesMatched>>();
  auto clicks = std::make_unique<CmdSequence>();
  // The last pair has gone, and the checks at the end of its choreography have run, before
  // the next move, at either pace: a tile's disappearance can outlast the interval, and a
  // move made meanwhile would keep the lock up and put those checks off, so a skipped game
  // would be another game. The wait subscribes after those checks, so it is released after them.
  if (SkipChoreographies()) {
    // At the real pace the interval starts when the last move is over: its taps made and the
    // first pair matched since it began (after a time-out's fresh start, a pair still flying
    // from before).
    clicks->Add<CmdInvokeAction<>>([this] {
      // A pair that flew as shown would have landed when its flight ended, not at the next
      // fixed step after: the move ends then, or at the taps when a pair from before landed first.
      const bool earlier = firstMatch_ && *firstMatch_ < lastTaps_;
      moveStart_ = earlier ? lastTaps_ : lastTaps_ + lastMatchTime_;
      firstMatch_.reset();
    });
    clicks->Add<CmdWaitLockMode>(Mode::FieldChoreographyPlaying, false);
    // A window that stops the game (the out-of-time window until it has gone) would swallow
    // the promotion; at the real pace the interval runs on after it.
    if (interval > 0) clicks->Add<CmdWaitGameTimeRuns>();
    // What of the interval has passed while waiting is not waited for again.
    clicks->Add<CmdInvokeAction<>>([this, interval] {
      const int64_t wait = std::clamp<int64_t>(interval - (GameTime() - moveStart_), 0, interval);
      EventManager::Broadcast(EvPromoteGameTime{static_cast<int32_t>(wait)});
    });
  } else {
    clicks->Add<CmdPause>(interval, TimerType::EngineLogic);
    clicks->Add<CmdWaitLockMode>(Mode::FieldChoreographyPlaying, false);
  }
  clicks->Add<CmdInvokeAction<>>([this, interval] {
    if (const auto pair = SelectCurrentMatchingPair()) {
      lastTaps_ = GameTime();
      SimulateTileClick(*pair->Item1());
      SimulateTileClick(*pair->Item2());
      // The pair's flips and flight are skipped, not the game time they take: the level's
      // clock runs on by it before the pair has gone, as it does while they play.
      if (SkipChoreographies() && interval > 0) {
        lastMatchTime_ = SkippedMatchTime(*pair);
        EventManager::Broadcast(EvPromoteGameTime{lastMatchTime_});
      }
    }
  });
  group->AddCommand(std::move(clicks));
  executor.AddCommand(std::move(group));
}

int32_t AutoPlayHandler::SkippedMatchTime(const TilePair& pair) const {
  // The first tap turns a face-down tile up as it selects it; a face-down second one turns
  // up before the pair may fly.
  const Tile* second = pair.Item2();
  const int64_t flip = second->tileType == TileType::Hidden && second->tileSet
                           ? FieldEffects::ClipLengthMs(second->tileSet->hiddenEffectTemplate,
                                                        HiddenTileEffect::kNapeToFace)
                           : 0;
  const auto* matching = field ? field->GetComponent<TileMatchingController>() : nullptr;
  const int64_t flight = matching ? matching->moveToMatchParameters.duration : 0;
  return static_cast<int32_t>(std::min<int64_t>(flip + flight, INT32_MAX));
}

void AutoPlayHandler::SimulateTileClick(Tile& tile) { EventManager::Broadcast(EvTileClick{&tile}); }

std::optional<TilePair> AutoPlayHandler::SelectCurrentMatchingPair() const {
  if (!field) return std::nullopt;
  field->GetAvailableTiles(available_);
  // The free tiles grouped by face; equal faces keep the field's order, so the same seed
  // makes the same moves.
  keyed_.clear();
  for (size_t i = 0; i < available_.size(); ++i) {
    keyed_.push_back({available_[i]->TypeId(), i, available_[i]});
  }
  std::sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  groups_.clear();
  for (size_t i = 0; i < keyed_.size();) {
    size_t j = i;
    bool special = false;
    while (j < keyed_.size() && keyed_[j].key == keyed_[i].key) {
      special = special || keyed_[j].tile->tileType > TileType::Basic;
      ++j;
    }
    if (j - i >= 2) groups_.push_back({i, j - i, special});
    i = j;
  }
  if (groups_.empty()) return std::nullopt;

  // Drawing one group is taking the first of the groups in random order.
  platform::Random& random = platform::Random::Current();
  const auto draw = [&](const std::vector<Group>& from) -> const Group& {
    return from[static_cast<size_t>(random.Range(0, static_cast<int>(from.size())))];
  };
  if (botSettings && botSettings->favoreSpecialTiles) {
    specials_.clear();
    for (const Group& g : groups_) {
      if (g.special) specials_.push_back(g);
    }
    if (!specials_.empty()) {
      const Group& g = draw(specials_);
      const auto begin = keyed_.begin() + static_cast<std::ptrdiff_t>(g.begin);
      std::stable_sort(begin, begin + static_cast<std::ptrdiff_t>(g.count),
                       [](const Keyed& a, const Keyed& b) { return a.tile->tileType > b.tile->tileType; });
      return TilePair(begin[0].tile, begin[1].tile);
    }
  }
  const Group& g = draw(groups_);
  // The first two of the group's tiles in random order.
  const int count = static_cast<int>(g.count);
  const int first = random.Range(0, count);
  int second = random.Range(0, count - 1);
  if (second >= first) ++second;
  return TilePair(keyed_[g.begin + static_cast<size_t>(first)].tile,
                  keyed_[g.begin + static_cast<size_t>(second)].tile);
}

void AutoPlayHandler::SubscribeLevelEvents() {
  if (levelEventsSubscribed_) return;
  levelEventsSubscribed_ = true;
  EventManager::Subscribe<&AutoPlayHandler::OnStartLevelCompletion>(this);
  EventManager::Subscribe<&AutoPlayHandler::OnOutOfMoves>(this);
  EventManager::Subscribe<&AutoPlayHandler::OnOutOfTime>(this);
  EventManager::Subscribe<&AutoPlayHandler::OnTilesMatched>(this);
}

void AutoPlayHandler::UnsubscribeLevelEvents() {
  levelEventsSubscribed_ = false;
  EventManager::Unsubscribe<&AutoPlayHandler::OnStartLevelCompletion>(this);
  EventManager::Unsubscribe<&AutoPlayHandler::OnOutOfMoves>(this);
  EventManager::Unsubscribe<&AutoPlayHandler::OnOutOfTime>(this);
  EventManager::Unsubscribe<&AutoPlayHandler::OnTilesMatched>(this);
}

void AutoPlayHandler::OnTilesMatched(const EvTilesMatched&) {
  if (!firstMatch_) firstMatch_ = GameTime();
}

void AutoPlayHandler::OnStartLevelCompletion(const EvStartLevelCompletion&) {
  levelComplete = true;
  UnsubscribeLevelEvents();
  executor.ClearCommands();
}

void AutoPlayHandler::OnOutOfMoves(const EvOutOfMoves&) {
  if (levelComplete) return;
  EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::OutOfMoves});
}

void AutoPlayHandler::OnOutOfTime(const EvOutOfTime&) {
  if (levelComplete) return;
  UnsubscribeLevelEvents();
  executor.ClearCommands();
  EventManager::Broadcast(
      EvRefillTimer{RefillTimerReason::Purchase, LevelLink::Config().refillTimerSecondsCount});
  // The out-of-time window goes at either pace: left open in a fast run, it would hold the
  // game clocks for the rest of the level.
  executor.AddCommand(CmdEvent::Broadcast(EvCloseAllWindows{}));
  AutoPlay();
}

void AutoPlayHandler::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  // The field is gone: nothing left to play.
  levelComplete = true;
  UnsubscribeLevelEvents();
  executor.ClearCommands();
}

void AutoPlayHandler::OnDestroy() {
  UnsubscribeFromEvents();
  executor.Dispose();
}

}  // namespace tc
