/*
 * Answers a change-pairs event by choosing up to the requested number of tile pairs and giving
 * both tiles of each the event's option. Selection finishes before any tile is altered, so tiles
 * are matched by the pair numbers and symbols they had when the event arrived. The chosen pairs
 * are then renumbered, set up again and highlighted, and added to a running total.
 */
#include "gameplay/field/ChangePairsOptionsHandler.h"

#include <algorithm>

#include "gameplay/field/AddTilesHandler.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/PairingInfo.h"
#include "gameplay/field/Tile.h"
#include "runtime/EnumerableExtensions.h"

namespace tc {

namespace {

std::vector<Tile*> Shuffled(const std::vector<Tile*>& tiles,
                            const std::function<bool(const Tile&)>& pass) {
  std::vector<Tile*> kept;
  for (Tile* t : tiles) {
    if (pass(*t)) kept.push_back(t);
  }
  std::vector<Tile*> out;
  out.reserve(kept.size());
  for (Tile* t : EnumerableExtensions::Shuffle(kept)) out.push_back(t);
  return out;
}

}  // namespace

void ChangePairsOptionsHandler::OnEvent(const EvChangePairsOptions& ev) {
  if (!field || field->tiles.empty() || !ev.tileOption) return;
  int32_t n = LowestPairNumber(field->tiles, 0);
  const auto pairs = SelectCurrentMatchingPairs(ev.pairsCount, [](const Tile& t) {
    return t.TypeId() >= 0 && t.TypeId() < TileOption::specialTileOptionStartIndex &&
           t.tileType != TileType::Flower && t.tileType != TileType::Rabbit &&
           t.tileType != TileType::TimeBonus;
  });
  // Walked backwards because n counts down: if the lowest number is 4 and three pairs are
  // renumbered, the last chosen gets 3 and the first gets 1.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    Tile& first = *it->Item1();
    Tile& second = *it->Item2();
    if (first.pairingInfo.pairingIndex != second.pairingInfo.pairingIndex) {
      --n;
      first.pairingInfo.pairingIndex = PairingInfo::FirstIndexOfPair(n);
      second.pairingInfo.pairingIndex = PairingInfo::SecondIndexOfPair(n);
    }
    // The second tile is set up with the first one's tile set too, so both end with the same
    // option and set.
    const TileSetDesc* tileSet = first.tileSet;
    first.Init(ev.tileOption, tileSet);
    first.PlaySkeletonEffect(first.Settings().highlightTileEffectTemplate, true, true);
    second.Init(ev.tileOption, tileSet);
    second.PlaySkeletonEffect(second.Settings().highlightTileEffectTemplate, true, true);
    ++changed_;
  }
}

std::vector<TilePair> ChangePairsOptionsHandler::SelectCurrentMatchingPairs(
    int count, const std::function<bool(const Tile&)>& pass) const {
  std::vector<TilePair> pairs;
  const FieldGrid* grid = field ? field->Grid() : nullptr;
  if (!grid) return pairs;
  std::vector<Tile*> a = Shuffled(field->GetAvailableTiles(), pass);
  std::vector<Tile*> b = Shuffled(field->GetVisibleBlockedTiles(), pass);
  std::vector<Tile*> c = Shuffled(field->GetVisibleBlockedTiles(), pass);
  const FieldGrid::TileKey byPair = [](const Tile& t) { return t.pairingInfo.PairNumber(); };
  const FieldGrid::TileKey bySymbol = [](const Tile& t) { return std::optional(t.TypeId()); };
  for (int i = 0; i < count; ++i) {
    // The pair just chosen leaves all three lists: b and c hold the same tiles, and a tile must
    // not be chosen twice.
    if (!pairs.empty()) {
      const TilePair& last = pairs.back();
      for (auto* list : {&a, &b, &c}) {
        std::erase_if(*list, [&](Tile* t) { return t == last.Item1() || t == last.Item2(); });
      }
    }
    // Tiles sharing a pair number are tried first, free ones with b as the second list, then
    // visible blocked ones from c alone. Equal symbols count only when both fail, and when that
    // fails too the result is shorter than count.
    auto pair = grid->SelectCurrentMatchingPair(a, &b, byPair);
    if (!pair) pair = grid->SelectCurrentMatchingPair(c, nullptr, byPair);
    if (!pair) pair = grid->SelectCurrentMatchingPair(a, &b, bySymbol);
    if (!pair) break;
    pairs.push_back(*pair);
  }
  return pairs;
}

}  // namespace tc
