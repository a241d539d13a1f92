#include "app/HeadlessPlay.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/HeadlessBoot.h"
#include "app/HeadlessTutorial.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogTap.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WeakRef.h"
#include "platform/http/UrlOpener.h"
#include "platform/sdk/LocalServiceScreen.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "runtime/Format.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "services/RateTheAppWindow.h"
#include "services/SplashScreens.h"
#include "services/TrackingEvents.h"
#include "gameplay/profile/ChallengeTrailsController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/Pin.h"
#include "ui/Window.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

namespace {

// Long enough for every shipped level a few times over, at a fixed step a frame.
constexpr long kFrameLimit = 400000;
// The picture: this many frames into the last level, with its tiles in place.
constexpr long kPictureDelay = 20;
// After the last win: time for the record to be written and confirmed.
constexpr long kSettleFrames = 30;
// At most this long for the next level after the last one to be set up.
constexpr long kLineWaitFrames = 600;

// Frames the run goes on after its end for the last results to be stored.
constexpr long kSaveWaitFrames = 240;

// A level's line waits for what the flow does after it: the key and the next level, and for
// the saved record to hold it: a win the profile would not keep is never reported.
struct PendingLine {
  EvLevelCompleted result;
  bool key = false;
  std::optional<LevelId> next;
  uint64_t holding = 0;  // the record's write that holds the result and its key
};

std::string Line(const PendingLine& line, const LevelId& next) {
  SyncUserSkill skill;
  EventManager::SyncBroadcast(skill);
  const int32_t skillValue = skill.userSkillOrNull ? skill.userSkillOrNull->skill : 5;
  return Format(
      R"({{"level": "{0}", "result": "{1}", "stars": {2}, "key": {3}, "skill": {4}, "next": "{5}"}})",
      ToString(line.result.id), line.result.stats.levelFailed ? "failed" : "won",
      // A lost level earns no stars, whatever its score reached.
      line.result.stats.levelFailed ? 0 : line.result.stats.stars, line.key ? "true" : "false",
      skillValue, ToString(next));
}

// Open, and not yet answered by the player.
bool Unanswered(const Window& window, const std::vector<platform::WeakRef<Window>>& answered) {
  return window.Opened() && !window.Closed() &&
         std::none_of(answered.begin(), answered.end(),
                      [&](const platform::WeakRef<Window>& w) { return w.Get() == &window; });
}

}  // namespace

bool TapPath(platform::Engine& engine, const platform::GameObject& root, const std::string& path) {
  const platform::GameObject* target = &root;
  if (!path.empty()) {
    const platform::Transform* found = root.GetTransform().Find(path);
    target = found ? &found->GetGameObject() : nullptr;
  }
  return static_cast<bool>(platform::TapDriver(engine).Tap(target));
}

namespace {

// The control a player in a hurry taps on each window the flow shows; empty: none.
std::string AnswerOf(Window& window, bool retry) {
  if (window.id == WindowID::LevelResults) return "Panel/Continue";
  if (window.id == WindowID::StarsInfo) return "Panel/OK";
  if (dynamic_cast<ChallengeTrailsPromoDialog*>(&window)) return "Panel/Close";
  if (auto* box = dynamic_cast<RewardBoxWindow*>(&window)) {
    if (box->CurrentState() == RewardBoxWindow::State::Wait) return "Panel/Box";
    if (box->CurrentState() == RewardBoxWindow::State::Opened) return "Panel/Take";
    return {};
  }
  if (retry && dynamic_cast<LevelFailedWindow*>(&window)) return "Panel/Retry";
  return {};
}

}  // namespace

void AnswerWindows(platform::Engine& engine, std::vector<platform::WeakRef<Window>>& answered,
                   bool retry) {
  std::erase_if(answered, [](const platform::WeakRef<Window>& w) { return !w; });
  // A player reads through the story's dialogs and taps the windows it shows.
  if (TapCurrentDialog(engine)) return;
  for (Window* window : platform::FindObjectsOfType<Window>()) {
    // A retry may wait for the life check's answer: each window is answered once, but the
    // reward box twice (open, then take).
    if (!Unanswered(*window, answered)) continue;
    const std::string tap = AnswerOf(*window, retry);
    if (tap.empty()) continue;
    const bool last = !(dynamic_cast<RewardBoxWindow*>(window) && tap == "Panel/Box");
    const platform::WeakRef<Window> ref(window);
    // The tap runs frames: the windows found before it may be gone after it.
    if (!TapPath(engine, window->GetGameObject(), tap)) continue;
    if (last && ref) answered.push_back(ref);
    return;
  }
}

void TapCurrentPin(platform::Engine& engine) {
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
  if (EventManager::SyncBroadcast(pin).pin) platform::TapDriver(engine).Tap(&pin.pin->GetGameObject());
}

bool CloseServiceScreen(platform::Engine& engine) {
  const auto* page = platform::FindObjectOfType<platform::LocalServiceScreen>();
  if (!page || !page->Shown()) return false;
  const platform::Transform* close = page->GetTransform().Find("Page/Panel/Close");
  return close && platform::TapDriver(engine).Tap(&close->GetGameObject());
}

bool PressPreLevelPlay(platform::Engine& engine) {
  SyncGetTopWindow top;
  EventManager::SyncBroadcast(top);
  Window* window = top.window;
  if (!window || !dynamic_cast<PreLevelWindow*>(window) || !window->Opened()) return false;
  return TapPath(engine, window->GetGameObject(), "Panel/Play");
}

bool PressPlay(platform::Engine& engine) {
  platform::GameObject* play = platform::GameObject::Find("MainMenu/Play");
  if (!play) return false;
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  return TapPath(engine, *play, "");
}

bool GiveUpLevel(platform::Engine& engine) {
  SyncLevelState level;
  if (!EventManager::SyncBroadcast(level).active) return true;
  SyncModeState input;
  input.mode = Mode::PlayerInputLocked;
  if (EventManager::SyncBroadcast(input).enabled) return false;
  SyncGetTopWindow top;
  EventManager::SyncBroadcast(top);
  Window* window = top.window;
  if (!window) {
    platform::TapDriver(engine).Back();
  } else if ((window->id == WindowID::Pause || window->id == WindowID::ExitLevelConfirmation) &&
             window->Opened()) {
    TapPath(engine, window->GetGameObject(), "Panel/Leave");
  }
  return !EventManager::SyncBroadcast(level).active;
}

AutoPlayer::AutoPlayer(platform::Engine& engine, bool giveUp) : engine_(engine) {
  hook_ = engine.AddHook(platform::LoopHook::FixedStep, [this, giveUp] {
    if (!due_ || (hold && hold())) return;
    SyncModeState input;
    input.mode = Mode::PlayerInputLocked;
    if (EventManager::SyncBroadcast(input).enabled) return;
    due_ = false;
    if (giveUp) {
      quitting_ = true;
    } else {
      EventManager::Broadcast(EvAutoPlay{});
    }
  });
}

void AutoPlayer::Step() {
  if (quitting_ && GiveUpLevel(engine_)) quitting_ = false;
}

AutoPlayer::~AutoPlayer() { engine_.RemoveHook(hook_); }

namespace {

// Opens nothing: keeps the address a rating would open.
class KeptUrl : public platform::IUrlOpener {
 public:
  void Open(std::string_view url) override { opened = url; }
  std::string opened;
};

// Answers an open rate-the-app prompt: with the rating asked for, printing what it opened, or
// cancels it.
void AnswerRateTheApp(platform::Engine& engine, const std::optional<int>& rate, KeptUrl& url) {
  for (auto* window : platform::FindObjectsOfType<RateTheAppWindow>()) {
    if (!window->Opened() || window->Closed()) continue;
    if (!rate) {
      TapPath(engine, window->GetGameObject(), "Panel/Cancel");
      return;
    }
    url.opened.clear();
    if (!TapPath(engine, window->GetGameObject(), "Panel/Stars/Star" + std::to_string(*rate))) return;
    std::printf("%s\n", nlohmann::ordered_json{{"rating", *rate}, {"opened", url.opened}}.dump().c_str());
    std::fflush(stdout);
    return;
  }
}

// After a solved case the case selection comes up: a player goes on with the first open case
// not yet solved, from the focused one on. Each window is answered once: the switch to the
// case takes a few frames.
void PlayNextCase(platform::Engine& engine, std::vector<platform::WeakRef<Window>>& answered) {
  for (auto* window : platform::FindObjectsOfType<SelectCaseWindow>()) {
    if (!Unanswered(*window, answered) || window->PlayerInputLocked()) continue;
    const GameConfig& config = GameConfigController::Current().GetConfig();
    const auto& cards = window->Elements();
    for (size_t i = static_cast<size_t>(std::max(window->FocusedCaseIndex(), 0)); i < cards.size(); ++i) {
      const CaseDesc* desc = cards[i] ? config.FindCaseDesc(cards[i]->Case()) : nullptr;
      if (!desc || !cards[i]->CaseIsUnlocked() || desc->comingSoon || CaseSolved(*desc)) continue;
      const platform::Transform* play = cards[i]->GetTransform().Find("OpenPanel/Play");
      platform::TapDriver hand(engine);
      // A card a page away is swiped into view first.
      if (hand.SwipeToward(play ? &play->GetGameObject() : nullptr)) return;
      const platform::WeakRef<Window> ref(window);
      if (hand.Tap(play ? &play->GetGameObject() : nullptr) && ref) answered.push_back(ref);
      return;
    }
  }
}

// The case notices, each answered once as a player would: the case-unlocked one takes them to
// the carousel, the new-case one is closed (buying the case is up to them).
void AnswerCaseNotices(platform::Engine& engine, std::vector<platform::WeakRef<Window>>& answered) {
  for (Window* window : platform::FindObjectsOfType<Window>()) {
    if (!window->Opened() || window->Closed() || !Unanswered(*window, answered)) continue;
    const char* button = window->id == WindowID::CaseUnlocked          ? "Panel/Open"
                         : window->id == WindowID::NewCaseNotification ? "Panel/Close"
                                                                       : nullptr;
    if (!button) continue;
    platform::Transform* target = window->GetTransform().Find(button);
    if (!target) continue;
    answered.emplace_back(window);
    platform::TapDriver(engine).Tap(&target->GetGameObject());
  }
}

// Out of lives the failed window offers no retry (a video for a life instead), and trying a
// level again opens the lives shop: a player would wait for a life or buy one, so the run
// stops there.
bool OutOfLives() {
  for (auto* window : platform::FindObjectsOfType<Window>()) {
    if (!window->Opened() || window->Closed()) continue;
    if (window->id == WindowID::SimpleShopLives) return true;
    if (window->id != WindowID::LevelFailed) continue;
    const platform::Transform* retry = window->GetTransform().Find("Panel/Retry");
    SyncConsumable lives(ConsumableType::Life);
    if (retry && !retry->GetGameObject().ActiveInHierarchy() && EventManager::SyncBroadcast(lives).count == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture) {
  static const char kKey = 0;
  const MainMenuWatch mainMenu;
  bool pressed = false;
  AutoPlayer autoplay(engine, options.failLevels);
  // A rating opens no mail client or browser here.
  KeptUrl url;
  platform::IUrlOpener* previousOpener = platform::IUrlOpener::SetCurrent(&url);
  bool inLevel = false;
  int wins = 0;
  int losses = 0;
  // The levels that count: won ones, or lost ones when giving up.
  const int& done = options.failLevels ? losses : wins;
  long frame = 0;
  long levelStartFrame = 0;
  // Tutorials are played through when asked, else kept away as from every tool.
  std::optional<TutorialTapper> tapper;
  std::optional<TutorialsAway> away;
  if (options.tutorials == "tap") {
    tapper.emplace(engine, true);
    // A level's first tutorials come a moment after its start: the tiles they show stay.
    autoplay.hold = [&] { return TutorialTapper::StepShowing() || frame < levelStartFrame + 120; };
  } else {
    away.emplace();
  }
  long pictureAt = -1;
  bool pictureTaken = false;
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
    // The level after the last one is only started: its line is not asked for.
    if (done < options.playLevels) autoplay.LevelStarted();
    inLevel = true;
    levelStartFrame = frame;
    if (done == options.playLevels - 1) pictureAt = frame + kPictureDelay;
  });
  std::deque<PendingLine> lines;
  std::vector<platform::WeakRef<Window>> answered;
  const SaveWatch saves;
  const auto printSaved = [&] {
    while (!lines.empty() && lines.front().next && RecordStored(lines.front().holding)) {
      std::printf("%s\n", Line(lines.front(), *lines.front().next).c_str());
      std::fflush(stdout);
      lines.pop_front();
    }
  };
  const auto goesOnTo = [&](const LevelId& next) {
    for (PendingLine& line : lines) {
      if (line.next) continue;
      line.next = next;
      line.holding = RecordWriteHoldingAll();
    }
  };
  EventManager::Subscribe<EvLevelCompleted>(&kKey, &kKey, [&](const EvLevelCompleted& e) {
    lines.push_back(PendingLine{e, false, std::nullopt, 0});
    wins += !e.stats.levelFailed;
    losses += e.stats.levelFailed;
    inLevel = false;
  });
  EventManager::Subscribe<EvRewardForLevelReceived>(
      &kKey, &kKey, [&](const EvRewardForLevelReceived& e) {
        if (!lines.empty() && e.type == LevelRewardType::Key && e.levelId == lines.back().result.id) {
          lines.back().key = true;
        }
      });
  EventManager::Subscribe<EvSetupLevel>(&kKey, &kKey, [&](const EvSetupLevel& e) { goesOnTo(e.id); });

  int code = 0;
  bool outOfLives = false;
  long settle = -1;
  long lineWait = 0;
  for (frame = 1; frame <= kFrameLimit; ++frame) {
    engine.Frame(1.f / 60.f);
    printSaved();
    // Nothing more would be kept: the run stops here, saying why (RunHeadless).
    if (saves.Failed()) break;
    if (mainMenu.Open() && !pressed) {
      pressed = PressPlay(engine);
      // Tiles take taps through the tutorial's holes only with their choreographies on.
      if (pressed && tapper) EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, false});
    }
    if (tapper) tapper->Frame();
    // After the last level given up the player stays at the failed window.
    autoplay.Step();
    AnswerWindows(engine, answered, !(options.failLevels && done >= options.playLevels));
    AnswerRateTheApp(engine, options.rate, url);
    AnswerCaseNotices(engine, answered);
    if (done < options.playLevels) PlayNextCase(engine, answered);
    if (done < options.playLevels && OutOfLives()) {
      outOfLives = true;
      break;
    }
    // Back on the map after a win, the next pin opens the pre-level window: play on.
    if (pressed && done < options.playLevels && !inLevel && !TutorialTapper::StepShowing() &&
        !PressPreLevelPlay(engine)) {
      TapCurrentPin(engine);
    }
    if (frame == pictureAt && picture) {
      pictureTaken = picture();
      if (!pictureTaken) code = 1;
    }
    if (settle < 0 && done >= options.playLevels) settle = kSettleFrames;
    // The last line waits for the flow to go on to the next level.
    if (settle >= 0 && !lines.empty() && lineWait++ < kLineWaitFrames) continue;
    if (settle >= 0 && settle-- == 0) break;
  }
  if (!lines.empty() && !saves.Failed()) {
    SyncCurrentLevel current;
    goesOnTo(EventManager::SyncBroadcast(current).levelId);
    for (long extra = 0; extra < kSaveWaitFrames && !lines.empty() && !saves.Failed(); ++extra) {
      engine.Frame(1.f / 60.f);
      printSaved();
    }
  }
  const bool unsaved = !lines.empty();
  EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelCompleted>(&kKey, &kKey);
  EventManager::Unsubscribe<EvRewardForLevelReceived>(&kKey, &kKey);
  EventManager::Unsubscribe<EvSetupLevel>(&kKey, &kKey);
  platform::IUrlOpener::SetCurrent(previousOpener);
  if (saves.Failed()) return 1;
  if (unsaved) {
    std::fprintf(stderr, "tilecase: the result of %s was not saved within %ld frames\n",
                 ToString(lines.front().result.id).c_str(), kSaveWaitFrames);
    return 1;
  }
  if (outOfLives) {
    std::fprintf(stderr, "tilecase: out of lives after %d of %d levels %s\n", done,
                 options.playLevels, options.failLevels ? "lost" : "won");
    return 1;
  }
  if (done < options.playLevels) {
    std::fprintf(stderr, "tilecase: %d of %d levels %s within %ld frames\n", done,
                 options.playLevels, options.failLevels ? "lost" : "won", kFrameLimit);
    return 1;
  }
  if (picture && !pictureTaken && !picture()) code = 1;
  return code;
}

int RunUntilMap(platform::Engine& engine, const HeadlessOptions& options,
                const std::function<bool()>& picture) {
  static const char kKey = 0;
  const MainMenuWatch mainMenu;
  bool pressed = false;
  std::vector<std::string> milestones;
  std::string splash = "pending";
  std::string bonus = "pending";
  EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& e) {
    if (e.name.rfind("splash_screen_", 0) == 0 || e.name.rfind("daily_bonus_", 0) == 0) {
      milestones.push_back(e.name);
    }
  });
  EventManager::Subscribe<EvServiceScreenCompleted>(
      &kKey, &kKey, [&](const EvServiceScreenCompleted& e) {
        (e.dailyBonus ? bonus : splash) = ScreenOutcomeName(e.outcome);
      });
  // Should the start go into a level, it is played: the map comes after it and its windows.
  AutoPlayer autoplay(engine, false);
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey,
                                          [&](const EvLevelStarted&) { autoplay.LevelStarted(); });
  std::vector<platform::WeakRef<Window>> answered;
  // Each of the service's pages is pictured once it has been up a while: the last one (the
  // daily bonus) stays in the file.
  bool pictured = false;
  platform::WeakRef<platform::LocalServiceScreen> lastPictured;
  const auto pictureServicePage = [&] {
    auto* page = platform::FindObjectOfType<platform::LocalServiceScreen>(false);
    if (!picture || !page || !page->Shown() || page == lastPictured.Get()) return;
    const double after = page->closeAfterS >= 0 ? std::min(0.5, page->closeAfterS / 2) : 0.5;
    if (page->ShownS() < after) return;
    lastPictured = page;
    pictured = picture() || pictured;
  };
  long frame = 0;
  bool done = false;
  for (frame = 1; frame <= options.frames && !done; ++frame) {
    engine.Frame(1.f / 60.f);
    if (mainMenu.Open() && !pressed) pressed = PressPlay(engine);
    AnswerWindows(engine, answered, true);
    pictureServicePage();
    done = bonus != "pending" && std::find(milestones.begin(), milestones.end(),
                                           "daily_bonus_completed") != milestones.end();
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
  if (!done) {
    std::fprintf(stderr, "tilecase: the map entry's screens did not end within %ld frames\n",
                 options.frames);
  }
  if (picture && !pictured && !picture()) code = 1;
  return code;
}

}  // namespace tc
