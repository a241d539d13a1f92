#include "app/HeadlessPlay.h"

#include <cstdio>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Widgets.h"
#include "runtime/Format.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "services/TrackingEvents.h"
#include "gameplay/story/Pin.h"
#include "ui/Window.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

namespace {

// Long enough for every shipped level a few times over, at a fixed step a frame.
constexpr long kFrameLimit = 400000;
// The picture: this many frames into the last level, with its tiles in place.
constexpr long kPictureDelay = 20;
// After the last win: time for the record to be written and confirmed.
constexpr long kSettleFrames = 30;

// On the map with nothing open: taps the pin of the level the record calls current.
void TapCurrentPin() {
  SyncGameState state;
  EventManager::SyncBroadcast(state);
  SyncModeState input;
  input.mode = Mode::PlayerInputLocked;
  SyncWindowsQueueState windows;
  EventManager::SyncBroadcast(windows);
  if (!state.isLocation || EventManager::SyncBroadcast(input).enabled || !windows.isEmpty) return;
  SyncCurrentLevel current;
  EventManager::SyncBroadcast(current);
  LevelId level = current.levelId;
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  for (int32_t i = chapter.minLevelIndex; chapter.success && i <= chapter.maxLevelIndex; ++i) {
    SyncLevelStats stats;
    stats.levelId = LevelId(level.caseId, i);
    if (EventManager::SyncBroadcast(stats).isCurrent) level = stats.levelId;
  }
  SyncPin pin(level);
  if (EventManager::SyncBroadcast(pin).pin) pin.pin->OnTouch();
}

// Presses Play on an open pre-level window; false when there is none to press.
bool PressPreLevelPlay() {
  SyncGetTopWindow top;
  EventManager::SyncBroadcast(top);
  Window* window = top.window;
  if (!window || !dynamic_cast<PreLevelWindow*>(window) || !window->Opened()) return false;
  platform::Transform* play = window->GetTransform().Find("Panel/Play");
  auto* button = play ? play->GetGameObject().GetComponent<platform::Button>() : nullptr;
  if (!button) return false;
  button->Press();
  return true;
}

}  // namespace

int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture) {
  static const char kKey = 0;
  bool menuOpen = false;
  bool pressed = false;
  bool autoplayDue = false;
  bool inLevel = false;
  int wins = 0;
  long frame = 0;
  long pictureAt = -1;
  bool pictureTaken = false;
  EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& e) {
    if (e.name == "main_menu_opened") menuOpen = true;
  });
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
    autoplayDue = true;
    inLevel = true;
    if (wins == options.playLevels - 1) pictureAt = frame + kPictureDelay;
  });
  EventManager::Subscribe<EvLevelCompleted>(&kKey, &kKey, [&](const EvLevelCompleted& e) {
    const bool won = !e.stats.levelFailed;
    std::printf("%s\n", Format(R"({{"level": "{0}", "result": "{1}", "stars": {2}, "score": {3}}})",
                               ToString(e.id), won ? "won" : "failed", e.stats.stars, e.stats.score)
                            .c_str());
    std::fflush(stdout);
    wins += won;
    inLevel = false;
  });
  // Auto-play's taps count once the level has started and input is released.
  const int hook = engine.AddHook(platform::LoopHook::FixedStep, [&] {
    if (!autoplayDue) return;
    SyncModeState input;
    input.mode = Mode::PlayerInputLocked;
    if (EventManager::SyncBroadcast(input).enabled) return;
    autoplayDue = false;
    EventManager::Broadcast(EvAutoPlay{});
  });

  int code = 0;
  long settle = -1;
  for (frame = 1; frame <= kFrameLimit; ++frame) {
    engine.Frame(1.f / 60.f);
    if (menuOpen && !pressed) {
      platform::GameObject* play = platform::GameObject::Find("MainMenu/Play");
      if (play && play->GetComponent<platform::Button>()) {
        EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
        play->GetComponent<platform::Button>()->Press();
        pressed = true;
      }
    }
    // Back on the map after a win, the next pin opens the pre-level window: play on.
    if (pressed && wins < options.playLevels && !inLevel && !PressPreLevelPlay()) TapCurrentPin();
    if (frame == pictureAt && picture) {
      pictureTaken = picture();
      if (!pictureTaken) code = 1;
    }
    if (settle < 0 && wins >= options.playLevels) settle = kSettleFrames;
    if (settle >= 0 && settle-- == 0) break;
  }
  engine.RemoveHook(hook);
  EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelCompleted>(&kKey, &kKey);
  if (wins < options.playLevels) {
    std::fprintf(stderr, "tilecase: %d of %d levels won within %ld frames\n", wins,
                 options.playLevels, kFrameLimit);
    return 1;
  }
  if (picture && !pictureTaken && !picture()) code = 1;
  return code;
}

}  // namespace tc
