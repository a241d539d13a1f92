#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/PairingInfo.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/TimeStopHelper.h"
#include "platform/engine/Vector.h"
#include "runtime/Timer.h"
#include "runtime/VectorInt3.h"

namespace tc {

class Tile;

// The shuffle: every tile keeps its symbol, the places the tiles occupy are paired anew into
// a clearable order and the tiles are dealt onto them, two of one symbol per pair of places;
// then they fly out from the centre and back to their new cells while the clock stands still.
class ShuffleHandler : public FieldEventHandler<SyncShuffle> {
 public:
  // One occupied place, captured before the tiles move.
  struct ShuffleTileInfo {
    VectorInt3 cellCoord;
    bool blocked = false;
    bool topBlocked = false;
    bool topOverlapped = false;
    PairingInfo pairingInfo;

    ShuffleTileInfo() = default;
    explicit ShuffleTileInfo(const Tile& tile);
  };
  using SlotPair = std::pair<ShuffleTileInfo, ShuffleTileInfo>;

  void SubscribeToEvents(Field& field) override;
  void UnsubscribeFromEvents() override;
  void OnEvent(SyncShuffle& request) override;

  // The deal without the flights: false, with nothing changed, when it cannot be done.
  bool Deal();
  // The flights of every tile on the field around the centre of the dealt tiles.
  void StartFlights();

  TimeStopHelper timeStopHelper;
  // The running shuffle, which is also the power-up's cooldown.
  std::optional<Timer> timerOrNull;

 private:
  void OnComplete();
  void DisposeTimer();
  void InitPairForShuffle(std::vector<Tile*>& alive, const SlotPair& slots);
  void FlyAway(Tile& tile, const platform::Vector3& centre, float layerSize);
  void FlyBack(Tile& tile);
  void OnSyncPowerUpCooldown(SyncPowerUpCooldown& request);
  void OnPowerUpAd(EvPowerUpAd& request);

  platform::Vector3 centre_;
};

}  // namespace tc
