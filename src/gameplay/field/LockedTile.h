#pragma once

#include <cstdint>

#include "gameplay/field/SpecialTileBase.h"
#include "runtime/StatusEvent.h"
#include "runtime/AudioEvent.h"

namespace tc {

struct EvFieldActivated;
struct EvTileOnFieldStateChanged;
struct FieldGameConfig;
struct TextView;

// A tile that cannot be taken until a number of its neighbours have left the field. Each
// neighbour leaving counts one turn; one arriving beside it locks it again for a turn, never
// beyond its budget.
class LockedTile : public SpecialTileBase {
 public:
  enum class State : int32_t { None = 0, Inactive = 1, Active = 2 };

  LockedTile() : SpecialTileBase(TileType::Locked) {}

  StatusEvent<int32_t> OnTurnsCountChanged;
  // Neighbours that must still leave; 0 = unlocked.
  int32_t turnsLeft = 0;
  // The turn budget: the most turnsLeft can be.
  int32_t effectDurationInTurns = 0;
  State state = State::None;
  AudioEvent soundGameFieldLockedTileUnlock;

  void ToggleUI(bool enabled) override;
  // A preset of 0 draws the budget from the configuration, and the count starts at 0.
  void Init(int32_t presetTurns, const FieldGameConfig& config, const AudioEvent& unlockSound);

  int32_t TurnsLeft() const { return turnsLeft; }
  void SetTurnsLeft(int32_t value);
  void InitState(bool first);
  void ValidateState();
  void BecomeActive();
  void BecomeInactive();

  void OnTileOnFieldStateChanged(const EvTileOnFieldStateChanged& ev);
  void OnFieldActivated(const EvFieldActivated& ev);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  int appearedListener_ = 0;
  int shuffleListener_ = 0;
  bool attached_ = false;
};

// Writes a locked tile's turns into the tile's counter text.
class TurnsView : public platform::Component {
 public:
  TextView* text = nullptr;
  LockedTile* tile = nullptr;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  int listener_ = 0;
  LifeToken tileLife_;
};

}  // namespace tc
