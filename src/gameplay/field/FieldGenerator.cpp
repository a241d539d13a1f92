#include "gameplay/field/FieldGenerator.h"

#include <algorithm>
#include <cstdlib>

#include "gameplay/field/RandomParameter.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/EnumerableExtensions.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

bool Gone(const Tile* t) { return !t->Alive() || t->pairingInfo.IsPaired(); }

// Axis by axis, the nearer of the two tiles of a pair.
VectorInt3 Distance(const Tile& tile, const TilePair& pair) {
  return VectorInt3::Min(VectorInt3::Abs(tile.CellCoord - pair.Item1()->CellCoord),
                         VectorInt3::Abs(tile.CellCoord - pair.Item2()->CellCoord));
}

VectorInt3 Distance(const Tile& a, const Tile& b) {
  return VectorInt3::Abs(a.CellCoord - b.CellCoord);
}

// What a run writes into a tile, to put back before the next run.
struct TileState {
  PairingInfo pairingInfo;
  TileSuitType tileSuitType;
};

}  // namespace

bool FieldGenerator::IsNewOpenTile(const FieldGrid& fieldGrid, const Tile* tile) {
  if (!tile || !tile->Alive() || !tile->pairingInfo.IsNew()) return false;
  for (const Tile* t : fieldGrid.GetForwardTiles(*tile)) {
    if (!Gone(t)) return false;
  }
  const NearTiles left = fieldGrid.GetLeftTiles(*tile);
  if (std::all_of(left.begin(), left.end(), Gone)) return true;
  const NearTiles right = fieldGrid.GetRightTiles(*tile);
  return std::all_of(right.begin(), right.end(), Gone);
}

void FieldGenerator::AddOpenTile(Tile* tile, const Element* parent) {
  if (parent) {
    openTiles.Add(tile, *parent);
  } else {
    openTiles.Add(tile);
  }
  tile->pairingInfo.SetOpen();
}

void FieldGenerator::SelectStartTiles(const FieldGrid& fieldGrid, std::span<Tile* const> tiles) {
  std::vector<bool> open(tiles.size());
  for (size_t i = 0; i < tiles.size(); ++i) open[i] = IsNewOpenTile(fieldGrid, tiles[i]);
  for (size_t i = 0; i < tiles.size(); ++i) {
    if (open[i]) AddOpenTile(tiles[i], nullptr);
  }
}

std::optional<std::vector<TilePair>> FieldGenerator::GetPairs(
    FieldGrid& fieldGrid, std::span<Tile* const> tiles, int puzzlePairsCount,
    const SpecialTilesGameConfig& specials) {
  std::vector<TileState> start;
  start.reserve(tiles.size());
  for (const Tile* t : tiles) start.push_back({t->pairingInfo, t->tileSuitType});
  auto restore = [&] {
    for (size_t i = 0; i < tiles.size(); ++i) {
      tiles[i]->pairingInfo = start[i].pairingInfo;
      tiles[i]->tileSuitType = start[i].tileSuitType;
    }
  };

  std::optional<FieldGenerationSettings> plainest;
  const int attempts = kAttemptsWithSettings + kAttemptsWithPlainestRule;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) restore();
    const bool plain = attempt >= kAttemptsWithSettings;
    if (attempt == kAttemptsWithSettings) {
      LogUtils::LogInfoFormat(
          "FieldGenerator.GetPairs: falling back to the plainest rule after {0} attempts", attempt);
      plainest = settings->Plainest();
    }
    auto pairs =
        GetPairsOnce(plain ? *plainest : *settings, fieldGrid, tiles, puzzlePairsCount, specials);
    if (pairs && IsClearable(fieldGrid, *pairs)) return pairs;
    LogUtils::LogInfoFormat(
        "FieldGenerator.GetPairs: attempt {0} gave no order that play can clear", attempt);
  }
  restore();
  openTiles.Clear();
  LogUtils::LogErrorFormat("FieldGenerator.GetPairs: no clearable pairing for {0} tiles",
                           tiles.size());
  return std::nullopt;
}

std::optional<std::vector<TilePair>> FieldGenerator::GetPairsOnce(
    const FieldGenerationSettings& rule, const FieldGrid& fieldGrid, std::span<Tile* const> tiles,
    int puzzlePairsCount, const SpecialTilesGameConfig& specials) {
  openTiles.Clear();
  const int pairsCount = static_cast<int>(tiles.size() / 2);
  SelectStartTiles(fieldGrid, tiles);
  std::vector<TilePair> pairs;
  pairs.reserve(static_cast<size_t>(pairsCount));
  std::optional<TilePair> prev;
  int puzzlePairs = 0;
  for (int k = 0; k < pairsCount; ++k) {
    if (openTiles.Count() == 0) return std::nullopt;
    auto pair = GetPair(rule, k, prev, fieldGrid);
    if (!pair) return std::nullopt;
    pair->Item1()->pairingInfo.pairingIndex = 2 * k;
    pair->Item2()->pairingInfo.pairingIndex = 2 * k + 1;
    if (puzzlePairsCount > 0 && k == ((pairsCount - 1) * (puzzlePairs + 1)) / puzzlePairsCount) {
      pair->Item1()->tileSuitType = TileSuitType::Puzzle;
      pair->Item2()->tileSuitType = TileSuitType::Puzzle;
      ++puzzlePairs;
    }
    ValidateSpecials(*pair);
    pairs.push_back(*pair);
    prev = pair;
  }
  AssignSpecialBehaviours(specials, pairs);
  return pairs;
}

std::optional<TilePair> FieldGenerator::GetPair(const FieldGenerationSettings& rule, int step,
                                                const std::optional<TilePair>& prevPair,
                                                const FieldGrid& fieldGrid) {
  const auto first = ChooseFirstTile(rule, step, prevPair);
  if (!first) return std::nullopt;
  SetPaired(fieldGrid, *first);
  const bool uncoveredPartner = openTiles.Count() == 0;
  if (uncoveredPartner) {
    platform::Log::Error("Non classic generation for classic settings");
    AddNewOpenTiles(fieldGrid, *first);
  }
  const auto second = ChooseSecondTile(rule, step, *first->Value);
  if (!second) return std::nullopt;
  SetPaired(fieldGrid, *second);
  if (!uncoveredPartner) AddNewOpenTiles(fieldGrid, *first);
  AddNewOpenTiles(fieldGrid, *second);
  return TilePair(first->Value, second->Value);
}

std::optional<FieldGenerator::Element> FieldGenerator::ChooseFirstTile(
    const FieldGenerationSettings& rule, int step, const std::optional<TilePair>& prevPair) {
  std::vector<Element>& candidates = candidates_;
  rule.ChoosePossibleTiles(step, openTiles, candidates);
  if (candidates.empty()) return std::nullopt;
  if (!prevPair) {
    return candidates[static_cast<size_t>(
        platform::Random::Current().Range(0, static_cast<int>(candidates.size())))];
  }
  const Element* chosen =
      RandomParameter::Choose(std::span<const Element>(candidates), [&](const Element& e) {
        const VectorInt3 d = Distance(*e.Value, *prevPair);
        return rule.pairsDistanceWeightX.GetValue(d.x) * rule.pairsDistanceWeightY.GetValue(d.y) *
               rule.pairsDistanceWeightZ.GetValue(d.z);
      });
  return chosen ? std::optional<Element>(*chosen) : std::nullopt;
}

std::optional<FieldGenerator::Element> FieldGenerator::ChooseSecondTile(
    const FieldGenerationSettings& rule, int step, const Tile& firstTile) {
  std::vector<Element>& candidates = candidates_;
  rule.ChoosePossibleTiles(step, openTiles, candidates);
  if (candidates.empty()) return std::nullopt;
  const Element* chosen =
      RandomParameter::Choose(std::span<const Element>(candidates), [&](const Element& e) {
        const VectorInt3 d = Distance(*e.Value, firstTile);
        return rule.distanceInPairWeightX.GetValue(d.x) * rule.distanceInPairWeightY.GetValue(d.y) *
               rule.distanceInPairWeightZ.GetValue(d.z);
      });
  return chosen ? std::optional<Element>(*chosen) : std::nullopt;
}

void FieldGenerator::SetPaired(const FieldGrid& fieldGrid, const Element& element) {
  Tile& tile = *element.Value;
  bool last = true;
  for (const Tile* n : fieldGrid.GetTilesAroundFlatDirections(tile.CellCoord)) {
    last = last && n->pairingInfo.IsPaired() &&
           n->pairingInfo.pairingIndex != PairingInfo::defaultPairingIndex;
  }
  tile.pairingInfo.IsLastOfNeighbors = last;
  openTiles.Remove(element);
  tile.pairingInfo.SetPaired();
}

void FieldGenerator::AddNewOpenTiles(const FieldGrid& fieldGrid, const Element& element) {
  const Tile& tile = *element.Value;
  for (const NearTiles& near : {fieldGrid.GetLeftTiles(tile), fieldGrid.GetRightTiles(tile),
                                fieldGrid.GetBackwardTiles(tile)}) {
    for (Tile* t : near) {
      if (IsNewOpenTile(fieldGrid, t)) AddOpenTile(t, &element);
    }
  }
}

std::optional<TilePair> FieldGenerator::FirstStuckPair(const FieldGrid& fieldGrid,
                                                       std::span<const TilePair> pairs) {
  FieldGrid grid = fieldGrid;
  std::vector<TilePair> left(pairs.begin(), pairs.end());
  for (bool progress = true; progress && !left.empty();) {
    progress = false;
    std::vector<TilePair> still;
    for (const TilePair& pair : left) {
      const Tile& a = *pair.Item1();
      const Tile& b = *pair.Item2();
      if (grid.CanGetTile(a) && grid.CanGetTile(b)) {
        for (const Tile* t : {&a, &b}) {
          FieldGrid::ForEachCell(t->CellCoord, t->Size(), [&](const VectorInt3& c) {
            grid.SetFieldObject(nullptr, c);
            return true;
          });
        }
        progress = true;
      } else {
        still.push_back(pair);
      }
    }
    left = std::move(still);
  }
  if (left.empty()) return std::nullopt;
  return left.front();
}

bool FieldGenerator::IsClearable(const FieldGrid& fieldGrid, std::span<const TilePair> pairs) {
  FieldGrid grid = fieldGrid;
  auto take = [&grid](const Tile& t) {
    FieldGrid::ForEachCell(t.CellCoord, t.Size(), [&](const VectorInt3& c) {
      grid.SetFieldObject(nullptr, c);
      return true;
    });
  };
  for (const TilePair& pair : pairs) {
    const Tile& a = *pair.Item1();
    const Tile& b = *pair.Item2();
    if (!grid.CanGetTile(a) || !grid.CanGetTile(b)) return false;
    take(a);
    take(b);
  }
  return true;
}

bool FieldGenerator::CanBeSpecial(const Tile& tile, TileType tileType) {
  switch (tileType) {
    case TileType::None:
    case TileType::Hidden:
      return true;
    case TileType::Locked:
      return tile.pairingInfo.IsLastOfNeighbors;
    case TileType::Flower:
    case TileType::Rabbit:
    case TileType::TimeBonus:
      return tile.Blocked() && tile.tileSuitType != TileSuitType::Puzzle;
    case TileType::Freezing:
      return tile.Blocked();
    case TileType::Basic:
      return false;
  }
  return false;
}

bool FieldGenerator::CanBeSpecial(const Tile& tile, TileType tileType, bool predefined) {
  if (tile.pairingInfo.tileType != TileType::None) return false;
  const bool preset =
      predefined ? tile.predefinedTileType == tileType : tile.predefinedTileType == TileType::None;
  return preset && CanBeSpecial(tile, tileType);
}

bool FieldGenerator::CanBeSpecial(const TilePair& pair, TileType tileType, bool predefined) {
  const bool first = CanBeSpecial(*pair.Item1(), tileType, predefined);
  const bool second = CanBeSpecial(*pair.Item2(), tileType, predefined);
  return tileType == TileType::Flower ? first && second : first || second;
}

void FieldGenerator::ValidateSpecials(const TilePair& pair) {
  for (Tile* t : {pair.Item1(), pair.Item2()}) {
    if (!CanBeSpecial(*t, t->pairingInfo.tileType)) t->pairingInfo.tileType = TileType::Basic;
  }
  Tile& first = *pair.Item1();
  Tile& second = *pair.Item2();
  if (first.pairingInfo.tileType == TileType::Flower) {
    second.pairingInfo.tileType =
        CanBeSpecial(second, TileType::Flower) ? TileType::Flower : TileType::Basic;
  } else if (second.pairingInfo.tileType == TileType::Flower) {
    first.pairingInfo.tileType =
        CanBeSpecial(first, TileType::Flower) ? TileType::Flower : TileType::Basic;
  }
}

void FieldGenerator::AssignSpecialBehaviours(const SpecialTilesGameConfig& specials,
                                             std::span<const TilePair> pairs) {
  std::vector<TilePair> order;
  order.reserve(pairs.size());
  for (const TilePair& p : EnumerableExtensions::Shuffle(pairs)) order.push_back(p);
  AssignSpecialBehaviour(TileType::Locked, specials.lockedTilesCount, order);
  AssignSpecialBehaviour(TileType::Flower, specials.flowerTilesCount, order);
  AssignSpecialBehaviour(TileType::Freezing, specials.freezingTilesCount, order);
  AssignSpecialBehaviour(TileType::Rabbit, specials.rabbitTilesCount, order);
  AssignSpecialBehaviour(TileType::TimeBonus, specials.timerTilesCount, order);
  AssignSpecialBehaviour(TileType::Hidden, specials.hiddenTilesCount, order);
}

void FieldGenerator::AssignSpecialBehaviour(TileType tileType, int count,
                                            std::span<const TilePair> pairs) {
  std::vector<TilePair> preset;
  for (const TilePair& p : pairs) {
    if (CanBeSpecial(p, tileType, true)) preset.push_back(p);
  }
  for (size_t i = 0; i < preset.size(); ++i) {
    if (static_cast<int>(i) < count) {
      AssignSpecialBehaviour(tileType, preset[i], true);
      continue;
    }
    for (Tile* t : {preset[i].Item1(), preset[i].Item2()}) {
      if (t->pairingInfo.tileType == tileType) t->pairingInfo.tileType = TileType::Basic;
    }
  }
  const int served = static_cast<int>(preset.size());
  if (served >= count) return;
  std::vector<TilePair> others;
  for (const TilePair& p : pairs) {
    if (CanBeSpecial(p, tileType, false)) others.push_back(p);
  }
  const int n = std::min(count, served + static_cast<int>(others.size()));
  for (int i = 0; i < n - served; ++i)
    AssignSpecialBehaviour(tileType, others[static_cast<size_t>(i)], false);
}

void FieldGenerator::AssignSpecialBehaviour(TileType tileType, const TilePair& pair,
                                            bool predefined) {
  Tile& first = *pair.Item1();
  Tile& second = *pair.Item2();
  if (tileType == TileType::Flower) {
    first.pairingInfo.tileType = TileType::Flower;
    second.pairingInfo.tileType = TileType::Flower;
    return;
  }
  // The pair passed because one of its tiles can carry the kind; that tile gets it.
  const bool firstTakes = CanBeSpecial(first, tileType, predefined);
  first.pairingInfo.tileType = firstTakes ? tileType : TileType::Basic;
  second.pairingInfo.tileType = firstTakes ? TileType::Basic : tileType;
}

}  // namespace tc
