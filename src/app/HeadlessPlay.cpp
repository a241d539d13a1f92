#include "app/HeadlessPlay.h"

#include <cstdio>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Widgets.h"
#include "runtime/Format.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {

namespace {

// Long enough for every shipped level a few times over, at a fixed step a frame.
constexpr long kFrameLimit = 400000;
// The picture: this many frames into the last level, with its tiles in place.
constexpr long kPictureDelay = 20;
// After the last win: time for the record to be written and confirmed.
constexpr long kSettleFrames = 30;

}  // namespace

int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture) {
  static const char kKey = 0;
  bool menuOpen = false;
  bool pressed = false;
  bool autoplayDue = false;
  int wins = 0;
  int losses = 0;
  // The levels that count: won ones, or lost ones when giving up.
  const int& done = options.failLevels ? losses : wins;
  long frame = 0;
  long pictureAt = -1;
  bool pictureTaken = false;
  EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& e) {
    if (e.name == "main_menu_opened") menuOpen = true;
  });
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
    autoplayDue = true;
    if (done == options.playLevels - 1) pictureAt = frame + kPictureDelay;
  });
  EventManager::Subscribe<EvLevelCompleted>(&kKey, &kKey, [&](const EvLevelCompleted& e) {
    const bool won = !e.stats.levelFailed;
    std::printf("%s\n", Format(R"({{"level": "{0}", "result": "{1}", "stars": {2}, "score": {3}}})",
                               ToString(e.id), won ? "won" : "failed", e.stats.stars, e.stats.score)
                            .c_str());
    std::fflush(stdout);
    wins += won;
    losses += !won;
  });
  // After the last level given up the player stops at the failed window: where the game has no
  // such window yet, this stands in for it, so no level is started again (and left running).
  platform::GameObject* failedWindow = nullptr;
  if (options.failLevels) {
    EventManager::Subscribe<SyncOpenWindow>(&kKey, &kKey, [&](SyncOpenWindow& request) {
      if (request.window || request.id != WindowID::LevelFailed || done < options.playLevels) return;
      if (!failedWindow) {
        failedWindow = platform::GameObject::Create("LevelFailedStandIn");
        failedWindow->SetActive(false);
        failedWindow->AddComponent<Window>()->id = WindowID::LevelFailed;
      }
      request.window = failedWindow->GetComponent<Window>();
    });
  }
  // Auto-play's taps count once the level has started and input is released.
  const int hook = engine.AddHook(platform::LoopHook::FixedStep, [&] {
    if (!autoplayDue) return;
    // Enough levels given up: the ones after are left alone.
    if (options.failLevels && done >= options.playLevels) return;
    SyncModeState input;
    input.mode = Mode::PlayerInputLocked;
    if (EventManager::SyncBroadcast(input).enabled) return;
    autoplayDue = false;
    if (options.failLevels) {
      EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::Quit});
    } else {
      EventManager::Broadcast(EvAutoPlay{});
    }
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
    if (frame == pictureAt && picture) {
      pictureTaken = picture();
      if (!pictureTaken) code = 1;
    }
    if (settle < 0 && done >= options.playLevels) settle = kSettleFrames;
    if (settle >= 0 && settle-- == 0) break;
  }
  engine.RemoveHook(hook);
  EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelCompleted>(&kKey, &kKey);
  if (options.failLevels) EventManager::Unsubscribe<SyncOpenWindow>(&kKey, &kKey);
  if (done < options.playLevels) {
    std::fprintf(stderr, "tilecase: %d of %d levels %s within %ld frames\n", done,
                 options.playLevels, options.failLevels ? "lost" : "won", kFrameLimit);
    return 1;
  }
  if (picture && !pictureTaken && !picture()) code = 1;
  return code;
}

}  // namespace tc
