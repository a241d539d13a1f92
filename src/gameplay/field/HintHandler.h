#pragma once

#include <optional>
#include <vector>

#include "events/Liveness.h"
#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "runtime/Timer.h"

namespace tc {

class Tile;

// The free hint: after a while without a match it marks a pair of free tiles with the same
// symbol, until the next match or shuffle. The player may switch hints off; the choice is a
// device setting and is answered with or without a level.
class HintHandler : public FieldEventHandlerBase {
 public:
  static constexpr const char* HINT_ENABLED_KEY = "HintEnabled";

  // Hints are on unless the setting says 1; setting it saves the store at once.
  static bool Enabled();
  static void SetEnabled(bool enabled);

  void SubscribeToEvents(Field& field) override;
  void UnsubscribeFromEvents() override;

  // The field while subscribed.
  Field* fieldOrNull = nullptr;
  // The tiles of the last hint.
  std::vector<Tile*> lastUsedForHintsTiles;
  // The idle timer.
  std::optional<Timer> timerOrNull;

  void ShowHint();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Enable();
  void Disable();
  void RestartTimer();
  void DisposeTimer();
  void OnToggleHint(const EvToggleHint& ev);
  void OnSyncHintState(SyncHintState& request);
  void OnTilesMatched(const EvTilesMatched& ev);
  void OnPowerUpCooldownStart(const EvPowerUpCooldownStart& ev);

  std::vector<LifeToken> lastLives_;
};

// The highlight power-up: from its use to the end of the level every blocked tile is marked,
// and the marks follow the tiles as they become blocked or free.
class HighlightBlockedHandler : public FieldEventHandler<EvHighlightBlocked> {
 public:
  void SubscribeToEvents(Field& field) override;
  void UnsubscribeFromEvents() override;
  void OnEvent(const EvHighlightBlocked& ev) override;

  bool highlightBlocked = false;

 private:
  void OnTileBlockedStateChanged(const EvTileBlockedStateChanged& ev);
};

}  // namespace tc
