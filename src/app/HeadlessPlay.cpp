#include "app/HeadlessPlay.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>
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
#include "services/SplashScreens.h"
#include "services/TrackingEvents.h"

namespace tc {

namespace {

// Long enough for every shipped level a few times over, at a fixed step a frame.
constexpr long kFrameLimit = 400000;
// The picture: this many frames into the last level, with its tiles in place.
constexpr long kPictureDelay = 20;
// After the last win: time for the record to be written and confirmed.
constexpr long kSettleFrames = 30;

// Presses the main menu's Play button once it is there; true once pressed.
bool PressPlay() {
  platform::GameObject* play = platform::GameObject::Find("MainMenu/Play");
  if (!play || !play->GetComponent<platform::Button>()) return false;
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  play->GetComponent<platform::Button>()->Press();
  return true;
}

// Lets auto-play take over each level once it has started and input is released.
class AutoPlayer {
 public:
  explicit AutoPlayer(platform::Engine& engine) : engine_(engine) {
    hook_ = engine.AddHook(platform::LoopHook::FixedStep, [this] {
      if (!due_) return;
      SyncModeState input;
      input.mode = Mode::PlayerInputLocked;
      if (EventManager::SyncBroadcast(input).enabled) return;
      due_ = false;
      EventManager::Broadcast(EvAutoPlay{});
    });
  }
  ~AutoPlayer() { engine_.RemoveHook(hook_); }
  AutoPlayer(const AutoPlayer&) = delete;
  AutoPlayer& operator=(const AutoPlayer&) = delete;
  void LevelStarted() { due_ = true; }

 private:
  platform::Engine& engine_;
  int hook_ = 0;
  bool due_ = false;
};

}  // namespace

int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture) {
  static const char kKey = 0;
  bool menuOpen = false;
  bool pressed = false;
  AutoPlayer autoplay(engine);
  int wins = 0;
  long frame = 0;
  long pictureAt = -1;
  bool pictureTaken = false;
  EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& e) {
    if (e.name == "main_menu_opened") menuOpen = true;
  });
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
    autoplay.LevelStarted();
    if (wins == options.playLevels - 1) pictureAt = frame + kPictureDelay;
  });
  EventManager::Subscribe<EvLevelCompleted>(&kKey, &kKey, [&](const EvLevelCompleted& e) {
    const bool won = !e.stats.levelFailed;
    std::printf("%s\n", Format(R"({{"level": "{0}", "result": "{1}", "stars": {2}, "score": {3}}})",
                               ToString(e.id), won ? "won" : "failed", e.stats.stars, e.stats.score)
                            .c_str());
    std::fflush(stdout);
    wins += won;
  });

  int code = 0;
  long settle = -1;
  for (frame = 1; frame <= kFrameLimit; ++frame) {
    engine.Frame(1.f / 60.f);
    if (menuOpen && !pressed) pressed = PressPlay();
    if (frame == pictureAt && picture) {
      pictureTaken = picture();
      if (!pictureTaken) code = 1;
    }
    if (settle < 0 && wins >= options.playLevels) settle = kSettleFrames;
    if (settle >= 0 && settle-- == 0) break;
  }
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


int RunUntilMap(platform::Engine& engine, const HeadlessOptions& options,
                const std::function<bool()>& picture) {
  static const char kKey = 0;
  bool menuOpen = false;
  bool pressed = false;
  std::vector<std::string> milestones;
  std::string splash = "pending";
  std::string bonus = "pending";
  EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& e) {
    if (e.name == "main_menu_opened") menuOpen = true;
    if (e.name.rfind("splash_screen_", 0) == 0 || e.name.rfind("daily_bonus_", 0) == 0) {
      milestones.push_back(e.name);
    }
  });
  EventManager::Subscribe<EvServiceScreenCompleted>(
      &kKey, &kKey, [&](const EvServiceScreenCompleted& e) {
        (e.dailyBonus ? bonus : splash) = ScreenOutcomeName(e.outcome);
      });
  // A new player starts in a level: the map comes after it.
  AutoPlayer autoplay(engine);
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey,
                                          [&](const EvLevelStarted&) { autoplay.LevelStarted(); });
  long frame = 0;
  bool done = false;
  for (frame = 1; frame <= options.frames && !done; ++frame) {
    engine.Frame(1.f / 60.f);
    if (menuOpen && !pressed) pressed = PressPlay();
    done = bonus != "pending" &&
           std::find(milestones.begin(), milestones.end(), "daily_bonus_completed") != milestones.end();
  }
  EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
  EventManager::Unsubscribe<EvServiceScreenCompleted>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  std::string list;
  for (const std::string& name : milestones) {
    list += (list.empty() ? "" : ", ") + nlohmann::json(name).dump();
  }
  std::printf("{\"splash\": \"%s\", \"dailyBonus\": \"%s\", \"milestones\": [%s], \"frames\": %ld}\n",
              splash.c_str(), bonus.c_str(), list.c_str(), frame - 1);
  std::fflush(stdout);
  int code = done ? 0 : 1;
  if (!done) std::fprintf(stderr, "tilecase: the map entry's screens did not end within %ld frames\n", options.frames);
  if (picture && !picture()) code = 1;
  return code;
}

}  // namespace tc
