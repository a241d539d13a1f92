#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "gameplay/field/BotSettings.h"
#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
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
  void SubscribeLevelEvents();
  void UnsubscribeLevelEvents();
  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
  void OnOutOfMoves(const EvOutOfMoves& ev);
  void OnOutOfTime(const EvOutOfTime& ev);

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
  // Kept between moves so a move does not allocate.
  mutable std::vector<Tile*> available_;
  mutable std::vector<Keyed> keyed_;
  mutable std::vector<Group> groups_;
  mutable std::vector<Group> specials_;
};

}  // namespace tc
