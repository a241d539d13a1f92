#pragma once

#include <optional>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/TileOption.h"

namespace tc {

class ClueItem;

// One character of a collect panel: a hidden letter, a code digit or a boss word's initial.
struct Letter {
  char16_t c = 0;
  bool collected = false;
};

// What a collect panel holds; the panel fills exactly one of the two.
struct SyncPuzzleContent : Request {
  std::optional<std::vector<Sprite>> puzzleSprites;
  std::optional<std::vector<Letter>> puzzleLetters;
};

// Elements just collected, as indexes in the panel's order, ascending.
struct EvPuzzleElementsMatched {
  std::vector<int32_t> elementIndexes;
};

// A collect panel has shown its first frame and can answer for its content.
struct EvFeatureUIInstantiated {};

// A clue item has finished a move.
struct EvClueItemMoved {
  ClueItem* clueItem = nullptr;
};

// How far the objective has come, for the headless result line; nobody answers on a level
// without a countable objective.
struct ObjectiveProgress {
  enum class Kind { None, Collect, FreeItem };
  Kind kind = Kind::None;
  int32_t done = 0;
  int32_t total = 0;
};

}  // namespace tc
