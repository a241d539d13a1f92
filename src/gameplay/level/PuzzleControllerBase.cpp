/*
 * Keeps the state of a collect objective: the elements to gather, the face that stands for each
 * and whether it is collected. Init requests the content, gives equal elements one type id and
 * then subscribes. The sync handlers offer the uncollected faces and tell whether given tiles
 * carry a face of the objective. A match in CollectPuzzleController marks elements, broadcasts
 * their indexes and starts the completion once none is left.
 */
#include "gameplay/level/PuzzleControllerBase.h"

#include <algorithm>

#include "gameplay/field/Tile.h"
#include "gameplay/level/LevelEvents.h"
#include "runtime/CommandReaper.h"

namespace tc {

void PuzzleControllerBase::Init(bool openAll) {
  openAllCorrespondingElementsOnMatch = openAll;
  elementStates.clear();
  SyncPuzzleContent content;
  EventManager::SyncBroadcast(content);
  // Faces are numbered afresh at every set-up; equal elements share one.
  int32_t next = TileOption::puzzleTileOptionStartIndex;
  // Pictures win over letters when both are present; with neither, the list stays empty and
  // Progress reports 0 of 0.
  if (content.puzzleSprites) {
    for (const Sprite& picture : *content.puzzleSprites) {
      int32_t typeId = 0;
      for (const auto& s : elementStates) {
        if (!s.option->sprites.empty() && s.option->sprites.front() == picture) {
          typeId = s.option->typeId;
          break;
        }
      }
      // Zero means no equal element was found. Since next is raised first, the letters A, B, A get
      // start+1, start+2 and start+1.
      if (typeId == 0) typeId = ++next;
      elementStates.push_back(
          {std::make_shared<TileOption>(typeId, std::vector<Sprite>{picture}, char16_t{0}, 0.f,
                                        TileSuitType::Puzzle),
           false});
    }
  } else if (content.puzzleLetters) {
    for (const Letter& letter : *content.puzzleLetters) {
      int32_t typeId = 0;
      for (const auto& s : elementStates) {
        if (s.option->letter == letter.c) {
          typeId = s.option->typeId;
          break;
        }
      }
      if (typeId == 0) typeId = ++next;
      // A letter can arrive already collected, while a picture starts uncollected.
      elementStates.push_back({std::make_shared<TileOption>(typeId, std::vector<Sprite>{},
                                                            letter.c, 0.f, TileSuitType::Letter),
                               letter.collected});
    }
  }
  // Comes last so that the handlers meet a complete list; the call is virtual, which lets a
  // derived controller add its own events.
  SubscribeToEvents();
}

void PuzzleControllerBase::Dispose() {
  MechanicControllerBase::Dispose();
  elementStates.clear();
  UnsubscribeFromEvents();
}

ObjectiveProgress PuzzleControllerBase::Progress() const {
  ObjectiveProgress p;
  p.kind = ObjectiveProgress::Kind::Collect;
  // Counts elements, not faces: A, B, A makes a total of 3.
  p.total = static_cast<int32_t>(elementStates.size());
  p.done = static_cast<int32_t>(
      std::count_if(elementStates.begin(), elementStates.end(), [](const auto& s) { return s.collected; }));
  return p;
}

void PuzzleControllerBase::SubscribeToEvents() {
  EventManager::Subscribe<&PuzzleControllerBase::OnSyncPuzzleTileOptions>(this);
  EventManager::Subscribe<&PuzzleControllerBase::OnSyncContainsPuzzleTiles>(this);
}

void PuzzleControllerBase::UnsubscribeFromEvents() {
  EventManager::Unsubscribe<&PuzzleControllerBase::OnSyncPuzzleTileOptions>(this);
  EventManager::Unsubscribe<&PuzzleControllerBase::OnSyncContainsPuzzleTiles>(this);
}

void PuzzleControllerBase::OnSyncPuzzleTileOptions(SyncPuzzleTileOptions& request) {
  std::vector<std::shared_ptr<const TileOption>> faces;
  for (const auto& s : elementStates) {
    if (s.collected) continue;
    // One match collects all elements of a face in this mode, so the face is offered once. For
    // uncollected A, B, A the answer is A, B here, and A, B, A without the mode.
    if (openAllCorrespondingElementsOnMatch &&
        std::any_of(faces.begin(), faces.end(),
                    [&](const auto& f) { return f->typeId == s.option->typeId; })) {
      continue;
    }
    faces.push_back(s.option);
  }
  request.puzzleTileOptions = std::move(faces);
}

void PuzzleControllerBase::OnSyncContainsPuzzleTiles(SyncContainsPuzzleTiles& request) {
  for (const Tile* tile : request.tiles) {
    if (!tile) continue;
    for (const auto& s : elementStates) {
      // Collected elements count too. The flag is only ever raised, so a true set by another
      // handler stands.
      if (s.option->typeId == tile->TypeId()) {
        request.contains = true;
        return;
      }
    }
  }
}

void PuzzleControllerBase::CheckLevelCompletion() {
  // An empty list would pass this check; OnTilesMatched comes here only after it has collected
  // something.
  if (!std::all_of(elementStates.begin(), elementStates.end(),
                   [](const auto& s) { return s.collected; })) {
    return;
  }
  EventManager::Broadcast(EvLastMatchAnimationStarted{});
  // Completion is scheduled only after the field's choreography has ended, so the last pair can
  // finish leaving.
  WaitFieldChoreographyCompletion([] { ScheduleComplete(); });
}

void CollectPuzzleController::SubscribeToEvents() {
  PuzzleControllerBase::SubscribeToEvents();
  EventManager::Subscribe<&CollectPuzzleController::OnTilesMatched>(this);
}

void CollectPuzzleController::UnsubscribeFromEvents() {
  PuzzleControllerBase::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&CollectPuzzleController::OnTilesMatched>(this);
}

void CollectPuzzleController::OnTilesMatched(const EvTilesMatched& ev) {
  RetireScope scope;
  const Tile* first = ev.tiles.Item1();
  if (!first) return;
  const int32_t typeId = first->TypeId();
  EvPuzzleElementsMatched matched;
  for (size_t i = 0; i < elementStates.size(); ++i) {
    PuzzleElemenState& s = elementStates[i];
    if (s.collected || s.option->typeId != typeId) continue;
    // Marked before the broadcast, so a listener that asks for Progress already sees the new
    // state.
    s.collected = true;
    matched.elementIndexes.push_back(static_cast<int32_t>(i));
    // Without the mode the lowest uncollected index goes first: for A, B, A the first pair of A
    // collects index 0 and the second index 2.
    if (!openAllCorrespondingElementsOnMatch) break;
  }
  if (matched.elementIndexes.empty()) return;
  EventManager::Broadcast(matched);
  CheckLevelCompletion();
}

}  // namespace tc
