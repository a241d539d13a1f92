#pragma once

#include <cstdint>

#include "events/EventManager.h"
#include "gameplay/field/FieldGrid.h"
#include "runtime/EnumUtils.h"

namespace tc {

class Tile;

// Why a pair left the field.
enum class MatchReason : int32_t {
  None = 0,       // the player's own match
  Lightning = 1,  // the lightning power-up or the automatic lightning
  TileBonus = 2,  // the lightning strikes of the end-of-level tile bonus
  Gavel = 3,
};

inline constexpr EnumName<MatchReason> kMatchReasonNames[] = {
    {MatchReason::None, "None"},
    {MatchReason::Lightning, "Lightning"},
    {MatchReason::TileBonus, "TileBonus"},
    {MatchReason::Gavel, "Gavel"},
};
constexpr EnumTable<MatchReason> EnumTableOf(MatchReason) { return {"MatchReason", kMatchReasonNames}; }

// Take this pair away; the tile with the smaller column comes first.
struct EvMatchTiles {
  TilePair tiles{nullptr, nullptr};
};

// A pair has been matched and is leaving the field: the one notice of it, for every reason.
struct EvTilesMatched {
  TilePair tiles{nullptr, nullptr};
  MatchReason reason = MatchReason::None;
};

// Asked for each tile of a pair before it is taken away: a tile that must first turn face
// up answers `needWaitEffect` and later sends EvTileReadyToRemove.
struct SyncPrepareTileToRemove : Request {
  explicit SyncPrepareTileToRemove(Tile* t) : tile(t) {}
  Tile* tile = nullptr;
  bool needWaitEffect = false;
};

struct EvTileReadyToRemove {
  Tile* tile = nullptr;
};

// Strike pairs without the player choosing them. `executed`: a first pair was found and the
// run started.
struct SyncLightning : Request {
  explicit SyncLightning(MatchReason r) : reason(r) {}
  bool executed = false;
  MatchReason reason = MatchReason::Lightning;
};

// A lightning run of that reason has ended.
struct EvLightningComplete {
  MatchReason reason = MatchReason::None;
};

}  // namespace tc
