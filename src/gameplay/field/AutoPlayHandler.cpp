#include "gameplay/field/AutoPlayHandler.h"

#include <algorithm>

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdPause.h"
#include "runtime/CmdSequence.h"
#include "runtime/CmdWaitLockMode.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/ConditionFunc.h"
#include "runtime/GlobalTimer.h"

namespace tc {

void AutoPlayHandler::OnEvent(const EvAutoPlay&) { AutoPlay(); }

void AutoPlayHandler::AutoPlay() {
  levelComplete = false;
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
    clicks->Add<CmdWaitLockMode>(Mode::FieldChoreographyPlaying, false);
    clicks->AddCommand(CmdEvent::Broadcast(EvPromoteGameTime{interval}));
  } else {
    clicks->Add<CmdPause>(interval, TimerType::EngineLogic);
    clicks->Add<CmdWaitLockMode>(Mode::FieldChoreographyPlaying, false);
  }
  clicks->Add<CmdInvokeAction<>>([this] {
    if (const auto pair = SelectCurrentMatchingPair()) {
      SimulateTileClick(*pair->Item1());
      SimulateTileClick(*pair->Item2());
    }
  });
  group->AddCommand(std::move(clicks));
  executor.AddCommand(std::move(group));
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
}

void AutoPlayHandler::UnsubscribeLevelEvents() {
  levelEventsSubscribed_ = false;
  EventManager::Unsubscribe<&AutoPlayHandler::OnStartLevelCompletion>(this);
  EventManager::Unsubscribe<&AutoPlayHandler::OnOutOfMoves>(this);
  EventManager::Unsubscribe<&AutoPlayHandler::OnOutOfTime>(this);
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
  if (!SkipChoreographies()) executor.AddCommand(CmdEvent::Broadcast(EvCloseAllWindows{}));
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
