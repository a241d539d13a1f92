/*
 * Answers a request for more pairs by placing them on random free cells of the field and
 * announcing them. The event handler first has the pairs instantiated, each on two cells that do
 * not touch, then sets up their tile options, starts their appearance and finally broadcasts the
 * list. The number of pairs asked for is an upper limit, as placement can run out of suitable
 * cells.
 */
#include "gameplay/field/AddTilesHandler.h"

#include <algorithm>

#include "gameplay/field/Field.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/PairingInfo.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Random.h"

namespace tc {

int32_t LowestPairNumber(const std::vector<Tile*>& tiles, int32_t fallback) {
  bool any = false;
  int32_t lowest = 0;
  for (const Tile* t : tiles) {
    const auto pair = t->pairingInfo.PairNumber();
    if (!pair) continue;
    lowest = any ? std::min(lowest, *pair) : *pair;
    any = true;
  }
  return any ? lowest : fallback;
}

void AddTilesHandler::OnEvent(const EvAddPairs& ev) {
  if (!field) return;
  const std::vector<TilePair> pairs = AddTilePairsToRandomPositions(ev.pairsCount);
  SyncCurrentTileSetType current;
  const TileSetDesc* tileSet =
      field->fieldSettings
          ? field->fieldSettings->GetTileSet(EventManager::SyncBroadcast(current).tileSetType)
          : nullptr;
  for (const TilePair& pair : pairs) {
    if (field->TileSet && field->Grid()) field->TileSet->InitOptions(pair, tileSet, *field->Grid());
    pair.Item1()->AppearWithEffect();
    pair.Item2()->AppearWithEffect();
  }
  // Sent after the loop, so listeners get pairs whose appearance has begun; the list may be empty.
  EventManager::Broadcast(EvPairsAdded{pairs});
}

std::vector<VectorInt3> AddTilesHandler::GetFreeCells() const {
  std::vector<VectorInt3> cells;
  const FieldGrid* grid = field->Grid();
  if (!grid) return cells;
  // With no tiles to measure against, the level's own layout supplies the places, bottom layer
  // only, shifted by its offset.
  if (!field->tiles.empty()) {
    cells = grid->GetFreeCells(field->GetAliveTiles());
  } else if (field->level) {
    for (const TileInfo& info : field->level->layout) {
      if (info.cell.z == 0) cells.push_back(info.cell + field->level->Offset);
    }
  }
  // A place whose cells fall off the grid would hold a tile the grid never sees.
  std::erase_if(cells, [&](const VectorInt3& c) {
    // A tile extends from its cell towards lower x and y, so both extreme corners are tested: for
    // a 2 by 2 tile at (5, 4) those are (5, 4) and (4, 3).
    const SizeInt3 size = Tile::tileSize;
    return !grid->IsCellValid(c) ||
           !grid->IsCellValid(VectorInt3(c.x - size.width + 1, c.y - size.height + 1, c.z));
  });
  return cells;
}

std::vector<TilePair> AddTilesHandler::AddTilePairsToRandomPositions(int count) {
  std::vector<TilePair> added;
  if (!field || !field->level || !field->Grid()) return added;
  // Numbers count down from here: with a lowest pair of 5, the new pairs get 4, 3 and so on; on an
  // empty field a count of 3 gives 2, 1, 0.
  int32_t n = field->tiles.empty() ? count : LowestPairNumber(field->tiles, count);
  platform::Random& random = platform::Random::Current();
  const TileTemplate tileTemplate = field->MakeTileTemplate();
  for (int pass = 0; pass < count; ++pass) {
    std::vector<VectorInt3> free = GetFreeCells();
    if (free.size() < 2) break;
    const size_t first = static_cast<size_t>(random.Range(0, static_cast<int>(free.size())));
    const VectorInt3 c1 = free[first];
    free.erase(free.begin() + static_cast<std::ptrdiff_t>(first));
    std::vector<VectorInt3> partners;
    for (const VectorInt3& c : free) {
      if (!FieldGrid::TilesCellsIntersectsOrConnects(c1, c, Tile::tileSize)) partners.push_back(c);
    }
    // This pass is spent without a pair, but the next may draw a first cell that has partners. The
    // number drops only below this point, so a skipped pass leaves no gap.
    if (partners.empty()) continue;
    const VectorInt3 c2 =
        partners[static_cast<size_t>(random.Range(0, static_cast<int>(partners.size())))];
    --n;
    Tile* a = field->level->InstantiateTile(tileTemplate, c1, PairingInfo::FirstIndexOfPair(n));
    Tile* b = field->level->InstantiateTile(tileTemplate, c2, PairingInfo::SecondIndexOfPair(n));
    added.emplace_back(a, b);
  }
  return added;
}

}  // namespace tc
