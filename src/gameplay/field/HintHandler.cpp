/*
 * Offers a pair of free tiles after an idle spell, and marks blocked tiles while the highlight is
 * on. The hint side listens at two levels: to the toggle and state requests while the component is
 * enabled, to matches and shuffles only with a field attached and hints on. A match or shuffle
 * takes the marks off and restarts the wait; when it runs out, ShowHint picks the pair. Remembered
 * tiles are raw pointers, matched by index with life tokens.
 */
#include "gameplay/field/HintHandler.h"

#include <map>

#include "gameplay/field/Field.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpTimers.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"

namespace tc {

bool HintHandler::Enabled() {
  // A missing key reads 0, which means on, so hints start enabled on a new device; any other
  // number is off.
  return platform::IPreferences::Current().GetInt(HINT_ENABLED_KEY, 0) == 0;
}

void HintHandler::SetEnabled(bool enabled) {
  platform::IPreferences& prefs = platform::IPreferences::Current();
  prefs.SetInt(HINT_ENABLED_KEY, enabled ? 0 : 1);
  prefs.Save();
}

void HintHandler::OnEnable() {
  EventManager::Subscribe<&HintHandler::OnToggleHint>(this);
  EventManager::Subscribe<&HintHandler::OnSyncHintState>(this);
}

void HintHandler::OnDisable() {
  EventManager::Unsubscribe<&HintHandler::OnToggleHint>(this);
  EventManager::Unsubscribe<&HintHandler::OnSyncHintState>(this);
  UnsubscribeFromEvents();
}

void HintHandler::SubscribeToEvents(Field& field) {
  fieldOrNull = &field;
  if (Enabled()) Enable();
}

void HintHandler::UnsubscribeFromEvents() {
  if (!fieldOrNull) return;
  // Enable ran only if hints were on, and a toggle during play keeps both in step, so the stored
  // setting tells whether there is something to undo.
  if (Enabled()) Disable();
  fieldOrNull = nullptr;
}

void HintHandler::Enable() {
  EventManager::Subscribe<&HintHandler::OnTilesMatched>(this);
  EventManager::Subscribe<&HintHandler::OnPowerUpCooldownStart>(this);
  RestartTimer();
}

void HintHandler::Disable() {
  EventManager::Unsubscribe<&HintHandler::OnTilesMatched>(this);
  EventManager::Unsubscribe<&HintHandler::OnPowerUpCooldownStart>(this);
  DisposeTimer();
}

void HintHandler::RestartTimer() {
  DisposeTimer();
  if (!fieldOrNull) return;
  timerOrNull.emplace(TimerType::GameChoreographyGraphic,
                      static_cast<int64_t>(PowerUpLink::Config().hintDelay) * 1000,
                      [this] { ShowHint(); });
}

void HintHandler::DisposeTimer() {
  // Only the marks go; the list stays, so ShowHint can avoid offering the same tiles twice
  // running.
  for (size_t i = 0; i < lastUsedForHintsTiles.size() && i < lastLives_.size(); ++i) {
    if (lastLives_[i].Alive()) lastUsedForHintsTiles[i]->SetHint(false);
  }
  if (timerOrNull) {
    timerOrNull->Dispose();
    timerOrNull.reset();
  }
}

void HintHandler::OnToggleHint(const EvToggleHint&) {
  const bool enabled = !Enabled();
  SetEnabled(enabled);
  // Outside a level only the setting changes.
  if (fieldOrNull) {
    if (enabled) {
      Enable();
    } else {
      Disable();
    }
  }
  EventManager::Broadcast(EvHintStateChanged{enabled});
}

void HintHandler::OnSyncHintState(SyncHintState& request) { request.enabled = Enabled(); }

void HintHandler::OnTilesMatched(const EvTilesMatched&) { RestartTimer(); }

void HintHandler::OnPowerUpCooldownStart(const EvPowerUpCooldownStart& ev) {
  if (ev.powerUpType == Consumables::Shuffle) RestartTimer();
}

void HintHandler::ShowHint() {
  // The wait is not renewed here: after showing a hint, or finding none, nothing more is offered
  // until RestartTimer runs again.
  DisposeTimer();
  if (!fieldOrNull) return;
  const std::vector<Tile*> available = fieldOrNull->GetAvailableTiles();
  const auto usedBefore = [&](const Tile* t) {
    for (size_t i = 0; i < lastUsedForHintsTiles.size() && i < lastLives_.size(); ++i) {
      if (lastLives_[i].Alive() && lastUsedForHintsTiles[i] == t) return true;
    }
    return false;
  };
  // Groups in the order their symbol first appears, so the same seed shows the same hints.
  std::vector<std::vector<Tile*>> groups;
  std::map<int32_t, size_t> groupOf;
  for (Tile* t : available) {
    if (usedBefore(t)) continue;
    const auto [it, added] = groupOf.try_emplace(t->TypeId(), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(t);
  }
  std::vector<std::vector<Tile*>> pairs;
  for (auto& g : groups) {
    // A symbol counts once however many tiles it has, so four of a kind are no likelier to be
    // drawn than two; the second shuffle picks which two are marked.
    if (g.size() >= 2) pairs.push_back(std::move(g));
  }
  if (!pairs.empty()) {
    // Which pair is shown changes only what the player sees: the draws come from the
    // presentation source, so a hint shown at one pace and not at the other (its idle time
    // runs while animations play) leaves the game's own draws alone.
    platform::Random& random = platform::Random::Presentation();
    pairs = Shuffled(pairs, random);
    const std::vector<Tile*> drawn = Shuffled(pairs.front(), random);
    lastUsedForHintsTiles = {drawn[0], drawn[1]};
    lastLives_ = {drawn[0]->Life(), drawn[1]->Life()};
  } else {
    // No fresh pair is left, so the last one is shown again if both its tiles are still alive and
    // free. With only A1 and A2 free and both hinted before, there are no groups and the pair
    // returns; if either is gone, the list is cleared and nothing shows.
    bool allAvailable = !lastUsedForHintsTiles.empty();
    for (size_t i = 0; i < lastUsedForHintsTiles.size(); ++i) {
      const bool alive = i < lastLives_.size() && lastLives_[i].Alive();
      allAvailable = allAvailable && alive &&
                     std::find(available.begin(), available.end(), lastUsedForHintsTiles[i]) !=
                         available.end();
    }
    if (!allAvailable) {
      lastUsedForHintsTiles.clear();
      lastLives_.clear();
    }
  }
  if (lastUsedForHintsTiles.empty()) return;
  EventManager::Broadcast(EvShowHint{});
  for (Tile* t : lastUsedForHintsTiles) t->SetHint(true);
}

void HighlightBlockedHandler::SubscribeToEvents(Field& f) {
  FieldEventHandler::SubscribeToEvents(f);
  EventManager::Subscribe<&HighlightBlockedHandler::OnTileBlockedStateChanged>(this);
  highlightBlocked = false;
}

void HighlightBlockedHandler::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&HighlightBlockedHandler::OnTileBlockedStateChanged>(this);
}

void HighlightBlockedHandler::OnEvent(const EvHighlightBlocked& ev) {
  highlightBlocked = ev.highlightBlocked;
  EventManager::Broadcast(EvPowerUpCooldownStart{Consumables::Highlight});
  if (!field) return;
  // A false value clears the mark on blocked tiles as well, so one pass both sets and removes.
  for (Tile* t : field->tiles) t->SetHighlightBlocked(highlightBlocked && t->Blocked());
}

void HighlightBlockedHandler::OnTileBlockedStateChanged(const EvTileBlockedStateChanged& ev) {
  // Level sends this after changing the blocked flag, so Blocked() already gives the new state.
  if (ev.tile) ev.tile->SetHighlightBlocked(ev.tile->Blocked() && highlightBlocked);
}

}  // namespace tc
