#include "gameplay/field/FieldChecker.h"

#include "gameplay/field/Field.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"

namespace tc {

void FieldChecker::SubscribeToEvents(Field& f) {
  FieldEventHandler::SubscribeToEvents(f);
  AllowCheck = true;
  EventManager::Subscribe<&FieldChecker::OnStartLevelCompletion>(this);
  EventManager::Subscribe<&FieldChecker::OnSyncIsOutMovesState>(this);
}

void FieldChecker::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&FieldChecker::OnStartLevelCompletion>(this);
  EventManager::Unsubscribe<&FieldChecker::OnSyncIsOutMovesState>(this);
}

void FieldChecker::OnEvent(const EvModeChanged& ev) {
  if (ev.mode == Mode::FieldChoreographyPlaying && !ev.enabled) CheckFieldStatus();
}

void FieldChecker::CheckFieldStatus() {
  if (!AllowCheck || !field) return;
  if (field->tiles.empty()) {
    AllowCheck = false;
    EventManager::Broadcast(EvFieldIsEmpty{});
    return;
  }
  field->GetAvailableTiles(available_);
  const std::vector<Tile*>& available = available_;
  if (available.size() < 2) {
    // The automatic lightning strikes what is left for free; when nothing strikes (no
    // lightning, or no free tile to start from) nothing else could ever move the field.
    SyncLightning lightning(MatchReason::Lightning);
    if (!EventManager::SyncBroadcast(lightning).executed) EventManager::Broadcast(EvOutOfMoves{});
    return;
  }
  if (IsOutMoves(available)) EventManager::Broadcast(EvOutOfMoves{});
}

bool FieldChecker::IsOutOfMoves() const {
  if (!field) return false;
  const std::vector<Tile*> available = field->GetAvailableTiles();
  return IsOutMoves(available);
}

bool FieldChecker::IsOutMoves(std::span<Tile* const> tiles) const {
  if (!AllowCheck || tiles.empty()) return false;
  // Out of moves when no match key is held by two tiles.
  for (size_t i = 0; i < tiles.size(); ++i) {
    for (size_t j = i + 1; j < tiles.size(); ++j) {
      if (tiles[i]->TypeId() == tiles[j]->TypeId()) return false;
    }
  }
  return true;
}

void FieldChecker::OnStartLevelCompletion(const EvStartLevelCompletion&) { AllowCheck = false; }

void FieldChecker::OnSyncIsOutMovesState(SyncIsOutMovesState& request) {
  request.active = IsOutOfMoves();
}

}  // namespace tc
