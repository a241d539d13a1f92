/*
 * Turns a level's story point into a sequence of commands on the executor. QueueStoryPoint first
 * settles through synchronous requests whether there is anything to show, and returns early if
 * not. Otherwise it queues hiding the interface, placing the camera, playing the story and
 * releasing the scroll, framed by a started and a completed milestone. ShowGroups supplies the
 * step that toggles several interface groups at once.
 */
#include "gameplay/level/StoryPointFlow.h"

#include <memory>

#include "gameplay/level/LevelFlow.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CameraMotionController.h"
#include "gameplay/story/StoryPoint.h"
#include "runtime/CmdLogMessage.h"
#include "runtime/CmdParallel.h"
#include "runtime/Executor.h"
#include "runtime/Format.h"
#include "ui/CmdWindow.h"

namespace tc::flow {

CommandPtr ShowGroups(std::initializer_list<UIGroup> groups, bool visible) {
  auto parallel = std::make_unique<CmdParallel>();
  for (UIGroup g : groups) {
    parallel->AddCommand(visible ? CmdToggleUI::ShowUIWithAnimation(g)
                                 : CmdToggleUI::HideUIWithAnimation(g));
  }
  return parallel;
}

namespace {

std::string StateText(const StoryLineState& s) {
  return Format("{0} {1} {2} {3} {4}", s.levelId, s.type, s.storyObjectIndex, s.storyObjectStep,
                s.shown ? "shown" : "not shown");
}

}  // namespace

void QueueStoryPoint(Executor& executor, const LevelId& levelId, StoryPointType type) {
  SyncStoryLineState stored;
  EventManager::SyncBroadcast(stored);
  // Queued ahead of the checks, so the log also records a story point that is then skipped.
  executor.AddCommand(std::make_unique<CmdLogMessage>(
      Format("Story point: {0}. Actual state: {1}", StateText(StoryLineState(levelId, type, 0, 0, false)),
             StateText(stored.state))));

  SyncStoryStoryPointDesc point;
  point.id = levelId;
  point.type = type;
  EventManager::SyncBroadcast(point);
  if (!point.desc) return;
  // A tool driving the game keeps the story away.
  SyncEditorModeOptions tool;
  if (EventManager::SyncBroadcast(tool).enabled) return;
  SyncStoryPointShown shown;
  shown.id = levelId;
  shown.type = type;
  SyncCheatState repeat;
  repeat.id = CheatId::RepeatStoryPoints;
  // The cheat is asked about only for a point already seen; an unseen one passes without it.
  if (EventManager::SyncBroadcast(shown).shown && !EventManager::SyncBroadcast(repeat).active) return;
  const StoryPointDesc desc = *point.desc;
  const std::string name = ToString(levelId) + "_" + ToString(type);

  executor.AddCommand(Milestone(name + "_story_point_started"));
  const bool inLevel = type == StoryPointType::InLevelBeforeLevel || type == StoryPointType::InLevelAfterLevel;
  // The two in-level moments leave the map pins alone. For the others, nothing queued here turns
  // the pins on again, nor does it show the interface groups hidden below.
  if (!inLevel) executor.AddCommand(CmdEvent::Broadcast(EvTogglePins{false}));
  executor.AddCommand(CmdEvent::Broadcast(EvToggleLocationScroll{false}));
  // Holds back the steps after it until no window is open, so the story does not start under one.
  executor.AddCommand(std::make_unique<CmdWaitAllWindowsClosed>());
  executor.AddCommand(ShowGroups({UIGroup::LocationHUDScroll, UIGroup::LocationHUDSpecialOffers,
                                  UIGroup::ChallengeTrailsStarsBar, UIGroup::LocationHUDBottom,
                                  UIGroup::LocationHUDLeft, UIGroup::LocationHUDTop,
                                  UIGroup::GameHUDBottom, UIGroup::GameHUDTop},
                                 false));
  const CameraMarkerDesc marker = desc.InitialCameraPosition();
  // Without a marker the camera stays where it is.
  if (marker.MarkerId != CameraMarkerID::None) {
    // Before a level on the map, the camera glides to the marker while the fader lifts. Otherwise
    // it is sent there by an event first, and the fader lifts together with the story.
    if (type == StoryPointType::OnMapBeforeLevel) {
      auto move = std::make_unique<CmdParallel>();
      move->AddCommand(std::make_unique<CmdMoveCameraToMarker>(marker, 2.f, EasingFunction::Ease::EaseInOutQuad));
      move->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::ScreenFader));
      executor.AddCommand(std::move(move));
    } else {
      executor.AddCommand(CmdEvent::Broadcast(EvMoveCameraToMarkerFast{marker}));
    }
  }
  auto show = std::make_unique<CmdParallel>();
  show->AddCommand(std::make_unique<CmdShowStoryPoint>(levelId, type, desc));
  // Needed for the paths that have not hidden the fader yet; only the gliding camera move has.
  show->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::ScreenFader));
  executor.AddCommand(std::move(show));
  // Undoes the scroll lock set before the story, once the parallel step has ended.
  executor.AddCommand(CmdEvent::Broadcast(EvToggleLocationScroll{true}));
  executor.AddCommand(Milestone(name + "_story_point_completed"));
}

}  // namespace tc::flow
