#include "gameplay/field/AutoPlayHandler.h"

#include <algorithm>

#include "gameplay/field/Choreography.h"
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
#include "runtime/CmdWaitEvent.h"
#include "runtime/ConditionFunc.h"
#include "runtime/GlobalTimer.h"

namespace tc {

namespace {

struct Keyed {
  int32_t key;
  Tile* tile;
};

// Free tiles that share a key, grouped: one group is drawn, special tiles first when asked.
std::optional<TilePair> PickPair(const std::vector<Tile*>& available, bool byPairNumber,
                                 bool favourSpecial) {
  std::vector<Keyed> keyed;
  keyed.reserve(available.size());
  for (Tile* t : available) {
    if (byPairNumber) {
      if (const auto pair = t->pairingInfo.PairNumber()) keyed.push_back({*pair, t});
    } else {
      keyed.push_back({t->TypeId(), t});
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  struct Group {
    size_t begin;
    size_t count;
    bool special;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    bool special = false;
    while (j < keyed.size() && keyed[j].key == keyed[i].key) {
      special = special || keyed[j].tile->tileType > TileType::Basic;
      ++j;
    }
    if (j - i >= 2) groups.push_back({i, j - i, special});
    i = j;
  }
  if (groups.empty()) return std::nullopt;

  platform::Random& random = platform::Random::Current();
  if (favourSpecial) {
    std::vector<Group> specials;
    for (const Group& g : groups) {
      if (g.special) specials.push_back(g);
    }
    if (!specials.empty()) {
      const Group& g = specials[static_cast<size_t>(random.Range(0, static_cast<int>(specials.size())))];
      std::vector<Tile*> members;
      for (size_t k = 0; k < g.count; ++k) members.push_back(keyed[g.begin + k].tile);
      std::stable_sort(members.begin(), members.end(),
                       [](const Tile* a, const Tile* b) { return a->tileType > b->tileType; });
      return TilePair(members[0], members[1]);
    }
  }
  const Group& g = groups[static_cast<size_t>(random.Range(0, static_cast<int>(groups.size())))];
  // The first two of the group's tiles in random order.
  const int count = static_cast<int>(g.count);
  const int first = random.Range(0, count);
  int second = random.Range(0, count - 1);
  if (second >= first) ++second;
  return TilePair(keyed[g.begin + static_cast<size_t>(first)].tile,
                  keyed[g.begin + static_cast<size_t>(second)].tile);
}

}  // namespace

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
  if (SkipChoreographies()) {
    clicks->AddCommand(CmdEvent::Broadcast(EvPromoteGameTime{interval}));
  } else {
    clicks->Add<CmdPause>(interval, TimerType::EngineLogic);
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
  const std::vector<Tile*> available = field->GetAvailableTiles();
  const bool favour = botSettings && botSettings->favoreSpecialTiles;
  if (auto pair = PickPair(available, true, favour)) return pair;
  return PickPair(available, false, favour);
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
