#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/field/TileTypes.h"
#include "runtime/EnumUtils.h"

namespace tc {

// A tile's place in the generated solution and the generator's bookkeeping for it.
struct PairingInfo {
  enum class PairingState : int32_t { New = 0, Open = 1, Paired = 2 };

  static constexpr int32_t defaultPairingIndex = -1;

  // 2k and 2k + 1 for the k-th generated pair; pairs added during play count downward from
  // the lowest pair on the field (pair -1 is -2 and -3). -1 is no pair at all.
  int32_t pairingIndex = defaultPairingIndex;
  PairingState state = PairingState::New;
  // The special kind the generator chose; None while undecided.
  tc::TileType tileType = tc::TileType::None;
  bool IsOrigin = false;
  // Every flat neighbour left in an earlier step than this tile.
  bool IsLastOfNeighbors = false;

  bool IsNew() const { return state == PairingState::New; }
  bool IsOpen() const { return state == PairingState::Open; }
  bool IsPaired() const { return state == PairingState::Paired; }
  bool IsOpenOrPaired() const { return state != PairingState::New; }
  void SetOpen() { state = PairingState::Open; }
  void SetPaired() { state = PairingState::Paired; }
  void Reset() {
    pairingIndex = defaultPairingIndex;
    state = PairingState::New;
  }

  // The pair a pairing index belongs to. Truncating -1 / 2 would give pair 0, so every tile
  // without a pair would seem to be the partner of the first pair's tiles: -1 has none.
  static std::optional<int32_t> PairNumberOf(int32_t index) {
    if (index == defaultPairingIndex) return std::nullopt;
    return index / 2;
  }
  std::optional<int32_t> PairNumber() const { return PairNumberOf(pairingIndex); }

  // The two indices of pair k: 2k and 2k + 1, or 2k and 2k - 1 below zero, so that both
  // truncate back to k.
  static int32_t FirstIndexOfPair(int32_t pair) { return 2 * pair; }
  static int32_t SecondIndexOfPair(int32_t pair) { return pair < 0 ? 2 * pair - 1 : 2 * pair + 1; }
};

inline constexpr EnumName<PairingInfo::PairingState> kPairingStateNames[] = {
    {PairingInfo::PairingState::New, "New"},
    {PairingInfo::PairingState::Open, "Open"},
    {PairingInfo::PairingState::Paired, "Paired"},
};
constexpr EnumTable<PairingInfo::PairingState> EnumTableOf(PairingInfo::PairingState) {
  return {"PairingState", kPairingStateNames};
}

}  // namespace tc
