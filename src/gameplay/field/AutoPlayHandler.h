#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "gameplay/field/BotSettings.h"
#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "runtime/Executor.h"

namespace tc {

// Plays the current field by itself: picks a free matching pair, clicks both tiles as a
// player would, waits for the pair to be matched and goes on until the field is empty or the
// level ends. Out of time, it buys more time and plays on; out of moves, the level is lost.
class AutoPlayHandler : public FieldEventHandler<EvAutoPlay> {
 public:
  AutoPlayHandler() = default;

  // Used when the scene has no settings of its own.
  BotSettings defaultBotSettings;
  Executor executor{"AutoPlayHandler"};
  const BotSettings* botSettings = nullptr;
  // The level is ending: no further moves.
  bool levelComplete = false;

  void OnEvent(const EvAutoPlay& ev) override;
  void UnsubscribeFromEvents() override;

  void AutoPlay();
  void MatchTilesRecursive();
  void SimulateTilesMatching();
  static void SimulateTileClick(Tile& tile);
  // Two free tiles of one face, of a group drawn at random (one with a special tile when
  // those are favoured); the dealt solution plays no part, so a level can be lost.
  std::optional<TilePair> SelectCurrentMatchingPair() const;

 protected:
  void OnDestroy() override;

 private:
  // The game time a pair's match takes when it is shown (its flips, its flight to the slots).
  int32_t SkippedMatchTime(const TilePair& pair) const;
  void SubscribeLevelEvents();
  void UnsubscribeLevelEvents();
  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
  void OnOutOfMoves(const EvOutOfMoves& ev);
  void OnOutOfTime(const EvOutOfTime& ev);
  void OnTilesMatched(const EvTilesMatched& ev);
  static int64_t GameTime();

  struct Keyed {
    int32_t key;
    size_t order;
    Tile* tile;
  };
  struct Group {
    size_t begin;
    size_t count;
    bool special;
  };
  bool levelEventsSubscribed_ = false;
  // Fast runs, on the game clock: the last taps and the time their match was given, the first
  // pair matched since the move began, and when the move began.
  int64_t lastTaps_ = 0;
  int32_t lastMatchTime_ = 0;
  std::optional<int64_t> firstMatch_;
  int64_t moveStart_ = 0;
  // Kept between moves so a move does not allocate.
  mutable std::vector<Tile*> available_;
  mutable std::vector<Keyed> keyed_;
  mutable std::vector<Group> groups_;
  mutable std::vector<Group> specials_;
};

}  // namespace tc
