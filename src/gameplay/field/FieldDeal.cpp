/*
 * Deals a level once and turns the result into JSON. Make runs in a fixed order: the level builds
 * its tiles and pairs, the tile set is fetched, special tiles are set up from it, symbols are
 * handed out for the pairs, and only then is the level read back into a Deal. A failed check fills
 * error and returns no deal, while the level stays as far set up as it got. ToJson works on the
 * Deal alone, without the level.
 */
#include "gameplay/field/FieldDeal.h"

#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/Tile.h"

namespace tc {

namespace {

// The braced list becomes a JSON array: (4, 2, 1) is written as [4,2,1].
nlohmann::ordered_json Triple(int32_t a, int32_t b, int32_t c) { return {a, b, c}; }

}  // namespace

nlohmann::ordered_json Deal::ToJson() const {
  nlohmann::ordered_json j;
  j["size"] = Triple(size.width, size.height, size.depth);
  // Set to an array before the loop, so a deal without tiles writes [] and not null.
  j["tiles"] = nlohmann::ordered_json::array();
  for (const TileEntry& t : tiles) {
    nlohmann::ordered_json e;
    e["cell"] = Triple(t.cell.x, t.cell.y, t.cell.z);
    e["symbol"] = t.symbol;
    e["type"] = t.type;
    e["order"] = t.order;
    j["tiles"].push_back(std::move(e));
  }
  j["objects"] = nlohmann::ordered_json::array();
  for (const ObjectEntry& o : objects) {
    nlohmann::ordered_json e;
    e["cell"] = Triple(o.cell.x, o.cell.y, o.cell.z);
    e["size"] = Triple(o.size.width, o.size.height, o.size.depth);
    j["objects"].push_back(std::move(e));
  }
  return j;
}

std::optional<Deal> FieldDeal::Make(Level& level, const FieldContent& content, int attempt,
                                    std::string& error) {
  // Each activation works on its own copies of the level's settings.
  FieldGenerationSettings generation = level.fieldGenerationSettings;
  TileSetSettings symbols = level.tileSetSettings;
  const TileTemplate tileTemplate{nullptr, content.tileSettings.get()};
  const auto pairs =
      level.InstantiateTiles(tileTemplate, generation, level.specialTiles, 0, attempt, false);
  if (!pairs) {
    error = "no pairing of the layout can be cleared";
    return std::nullopt;
  }
  const TileSetDesc* tileSet = content.fieldSettings->GetTileSet(kDefaultTileSet);
  if (!tileSet) {
    error = "the field settings hold no tile set";
    return std::nullopt;
  }
  for (Tile* t : level.Tiles()) t->InitSpecialBehaviour(tileSet);
  symbols.InitTilesPairOptions(tileSet, *pairs, generation.symbolsFillingCenter,
                               generation.theSameSymbolUsageProbabilityOnStart, *level.fieldGrid);

  Deal deal;
  deal.size = level.fieldGrid->fieldCellSize();
  // Every tile of the layout, paired or not: a deal never hands out a tile without a face.
  for (const Tile* t : level.Tiles()) {
    // PairNumber is tested for presence, not value, so pair number 0 passes.
    if (!t->tileOption || !t->pairingInfo.PairNumber()) {
      error = "the tile at " + ToString(t->CellCoord) +
              (t->tileOption ? " was left without a pair" : " got no symbol");
      return std::nullopt;
    }
  }
  for (const Tile* t : level.Tiles()) {
    // The -1 fallback is not reached here, since the loop above has already returned for a tile
    // without a pair number.
    deal.tiles.push_back({t->CellCoord, t->TypeId(), static_cast<int32_t>(t->tileType),
                          t->pairingInfo.PairNumber().value_or(-1)});
  }
  for (const auto& f : level.features) {
    // A bounds marker or a hidden item takes no cell; it is no object of the deal.
    if (dynamic_cast<const EmbeddedFieldObject*>(f.get()) && !dynamic_cast<const HiddenItem*>(f.get()))
      deal.objects.push_back({f->CellCoord, f->Size()});
  }
  return deal;
}

}  // namespace tc
