/*
 * Plays a challenge trail on its own: it boots the application, goes to the map, enters the
 * running trail and wins the asked number of levels, then prints the trail's state. One main frame
 * loop steers the run. Event handlers set shared flags and counters, and after each frame the loop
 * reads them to choose the next tap or broadcast. A level's line waits in a queue until the
 * profile write that holds its result is stored. The command at the end checks the profile folder
 * and fills in the options before a run starts.
 */
#include "app/TrailCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Commands.h"
#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/HeadlessPlay.h"
#include "app/ProfileCommands.h"
#include "app/RunContext.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/TimedTrailLocation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reachability.h"
#include "platform/engine/Scene.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/TapDriver.h"
#include "runtime/CommandLine.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "services/TrackingEvents.h"
#include "ui/windows/ChallengeTrailsViews.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

namespace {

// At 60 frames a second this is about 6667 s of game time, or 111 minutes.
constexpr long kFrameLimit = 400000;
// Half a second of game time. The trail panel is given 20 times as many frames (600) and the last
// saves 8 times (240).
constexpr long kSettleFrames = 30;

// One line in the house style: {"key": value, ...}.
std::string Line(const nlohmann::ordered_json& j) {
  // The value must be an object, and so must each entry of an array in it, because the method
  // calls itself on them and key() throws on anything else. An object with a = 1 and b = [{c = 2}]
  // gives {"a": 1, "b": [{"c": 2}]}.
  std::string out = "{";
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it != j.begin()) out += ", ";
    out += nlohmann::json(it.key()).dump() + ": ";
    if (it->is_array()) {
      std::string list = "[";
      for (size_t i = 0; i < it->size(); ++i) {
        list += (i ? ", " : "") + Line((*it)[i]);
      }
      out += list + "]";
    } else {
      out += it->dump();
    }
  }
  return out + "}";
}

// The server time and the network are asked first, so "offline" hides whatever the trail's state
// says. An active event likewise comes before an upcoming one.
std::string StateName(const SyncChallengeTrailState& s) {
  SyncServerTimeInitialized time;
  EventManager::SyncBroadcast(time);
  if (!time.initialized || platform::Reachability::Current() == platform::NetworkReachability::NotReachable) {
    return "offline";
  }
  if (s.hasActiveEvent) return s.isUnlocked ? "running" : "locked";
  if (s.hasNextEvent) return "upcoming";
  return "none";
}

// {"state", "event", "timeLeftMs", "stars", "rewardGrantedIndex", "isNew", "granted",
// "startPopupTaps"}
std::string StateLine(const std::vector<ItemUnit>& granted, int startPopupTaps) {
  SyncChallengeTrailState s;
  EventManager::SyncBroadcast(s);
  nlohmann::ordered_json j;
  j["state"] = StateName(s);
  // With no trail described, the event is null and the stars and the reward index stay 0.
  j["event"] = s.desc ? nlohmann::json(ToString(s.desc->id)) : nlohmann::json();
  j["timeLeftMs"] = s.timeLeftInMS;
  int32_t stars = 0;
  int32_t index = 0;
  if (s.desc) {
    SyncCaseStarsStats caseStars;
    caseStars.caseId = s.desc->id;
    stars = EventManager::SyncBroadcast(caseStars).starsCount;
    SyncChallengeTrailsStats run;
    run.id = s.desc->id;
    run.startTime = s.desc->startTimeInSeconds;
    // Asks for no new record, so reporting on a trail that has none leaves the index at 0.
    run.createIfMissing = false;
    if (EventManager::SyncBroadcast(run).stats) index = run.stats->rewardGrantedIndex;
  }
  j["stars"] = stars;
  j["rewardGrantedIndex"] = index;
  j["isNew"] = s.isNew;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ItemUnit& item : granted) {
    nlohmann::ordered_json one;
    one["type"] = ToString(item.type);
    one["count"] = item.count;
    list.push_back(one);
  }
  j["granted"] = list;
  j["startPopupTaps"] = startPopupTaps;
  return Line(j);
}

ChallengeTrailsRewardWindow* OpenRewardWindow() {
  for (auto* w : platform::FindObjectsOfType<ChallengeTrailsRewardWindow>()) {
    if (w->Opened() && !w->Closed()) return w;
  }
  return nullptr;
}

// The map's trail panel, where a player taps it to enter the running trail.
platform::TapPoint TapTrailPanel(platform::Engine& engine) {
  for (auto* view : platform::FindObjectsOfType<ChallengeTrailsView>()) {
    if (!view->GetGameObject().ActiveInHierarchy()) continue;
    // Only the first active panel is tried. When none is active, the tap point made from null
    // carries the reason that the caller prints.
    return platform::TapDriver(engine).Tap(&view->GetGameObject());
  }
  return platform::FindTapPoint(nullptr);
}

// The timed trail's start pop-up while it is up, or null.
platform::GameObject* StartPopup() {
  for (auto* popup : platform::FindObjectsOfType<TCTStartPopupShowManager>()) {
    if (popup->GetGameObject().ActiveInHierarchy()) return &popup->GetGameObject();
  }
  return nullptr;
}

// The budget the map's top bar draws on the screen; null where it draws none.
nlohmann::json BudgetShown() {
  for (auto* timer : platform::FindObjectsOfType<TimeChallengeTrailsTimer>()) {
    if (!timer->GetGameObject().ActiveInHierarchy()) continue;
    const platform::Transform* time = timer->GetTransform().Find("Time");
    const auto* text = time ? time->GetGameObject().GetComponent<platform::Text>() : nullptr;
    platform::ScreenRect drawn;
    // An active timer is not enough: its text also needs a drawn rectangle, or the search goes on
    // and may end in null.
    if (text && platform::DrawnRect(text->GetGameObject(), drawn)) return text->GetText();
  }
  return nullptr;
}

// Closes at most one window, by tapping its own close button as a player would.
void ClosePreLevel(platform::Engine& engine) {
  for (auto* w : platform::FindObjectsOfType<PreLevelWindow>()) {
    if (w->Opened() && !w->Closed()) {
      TapPath(engine, w->GetGameObject(), "Panel/Close");
      return;
    }
  }
}

}  // namespace

// The random source and the consumable handler are set up before the engine exists and removed
// after it is gone; the level handlers live and end inside the engine's block. `code` starts at 1,
// so each way out of the loop other than the settled end counts as a failure.
int RunTrail(const TrailOptions& options) {
  RegisterAppComponents();
  RunContext context(options.profileDir, options.dataDir, options.serverTimeMs);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  platform::Random random(options.seed);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  // Only the address matters: it is the key under which the handlers are added and later removed.
  static const char kKey = 0;
  const MainMenuWatch mainMenu;
  const MapEntryScreensWatch entryScreens;
  const SaveWatch saves;
  bool inLevel = false;
  int wins = 0;
  std::vector<ItemUnit> granted;
  // Each level's line and the record's write that holds its result.
  std::vector<std::pair<std::string, uint64_t>> lines;
  // Subscribed before the engine starts, so trail rewards granted during the boot are collected as
  // well.
  EventManager::Subscribe<EvAddConsumable>(&kKey, &kKey, [&](const EvAddConsumable& e) {
    if (e.info.location == PlayerDataUpdateLocation::ChallengeTrails) granted.emplace_back(e.type, e.count);
  });
  int code = 1;
  {
    platform::Engine engine(options.dataDir);
    platform::Presenter presenter(engine, nullptr);
    AutoPlayer autoplay(engine, false);
    bool inTrail = false;
    bool leaveLevel = false;
    int startPopupTaps = 0;
    // What the top bar showed on the map before the level in play, and before that.
    nlohmann::json budgetOnMap;
    nlohmann::json budgetAtStart;
    EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
      inLevel = true;
      // Copied now, because budgetOnMap takes a new value once the map is back, before the next
      // level.
      budgetAtStart = budgetOnMap;
      // A new player's start goes into a story level: back to the map from it, between frames.
      if (!inTrail) {
        leaveLevel = true;
        return;
      }
      // After the last wanted win, a level that still starts is not handed to the auto player.
      if (wins < options.play) autoplay.LevelStarted();
    });
    EventManager::Subscribe<EvLevelCompleted>(&kKey, &kKey, [&](const EvLevelCompleted& e) {
      inLevel = false;
      if (!inTrail) return;
      // Adds 1 for a win and 0 for a loss, so with --play 3 and one lost level the run takes four
      // levels.
      wins += !e.stats.levelFailed;
      nlohmann::ordered_json j;
      j["level"] = ToString(e.id);
      j["result"] = e.stats.levelFailed ? "failed" : "won";
      // A lost level earns no stars, whatever its score reached.
      j["stars"] = e.stats.levelFailed ? 0 : e.stats.stars;
      SyncCTRewardForGranting reward;
      SyncChallengeTrailState s;
      EventManager::SyncBroadcast(s);
      reward.id = e.id.caseId;
      // The reward is looked up by the case and the start time of the trail; -1 stands in when no
      // trail is described.
      reward.startTime = s.desc ? s.desc->startTimeInSeconds : -1;
      j["tierReached"] = EventManager::SyncBroadcast(reward).hasReward;
      j["budget"] = budgetAtStart;
      // Printed once the profile holds the result.
      lines.push_back({Line(j), RecordWriteHoldingAll()});
    });
    const auto printSaved = [&] {
      // Stops at the first line whose write is not stored yet, which keeps the lines in the order
      // the levels were played.
      while (!lines.empty() && RecordStored(lines.front().second)) {
        std::printf("%s\n", lines.front().first.c_str());
        std::fflush(stdout);
        lines.erase(lines.begin());
      }
    };
    if (platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      std::vector<platform::WeakRef<Window>> answered;
      bool story = false;
      bool asked = false;
      long panelFrames = 0;
      // Frames left before the run ends; -1 means that settling has not begun.
      long settle = -1;
      for (long frame = 1; frame <= kFrameLimit && !saves.Failed(); ++frame) {
        engine.Frame(1.f / 60.f);
        printSaved();
        // The level handler only raises the flag, and the switch happens here once the frame is
        // over. `inLevel` is cleared by hand because the level is left without waiting for a
        // completion event.
        if (leaveLevel) {
          leaveLevel = false;
          inLevel = false;
          EventManager::Broadcast(EvSwitchToLocationSilently{});
        }
        // The menu can stay open for many frames, so `story` limits this to one time. The variable
        // is set before the scene is requested, so it already holds when the scene comes in.
        if (mainMenu.Open() && !story) {
          story = true;
          EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
          EventManager::Broadcast(EvLoadLastPlayedStoryScene{});
        }
        // The service's screens over the map are closed first, as a player does to go on.
        if (story && !inLevel && MapIsUp()) CloseServiceScreen(engine);
        // Entering is decided once, on a map with no level in play and no entry screens running.
        // `asked` stays false while the panel takes no tap, so the next such frame tries again.
        if (story && !asked && !inLevel && MapIsUp() && !entryScreens.Running()) {
          SyncChallengeTrailState s;
          EventManager::SyncBroadcast(s);
          if (StateName(s) != "running" || options.play == 0) {
            // No running trail, or --play 0, is not a failure: with `settle` at 0 the check at the
            // end of this same frame sets `code` to 0 and leaves the loop.
            asked = true;
            settle = 0;
          } else if (const platform::TapPoint tap = TapTrailPanel(engine)) {
            // The player enters the trail from the story map's panel.
            asked = true;
            inTrail = true;
          } else if (++panelFrames > kSettleFrames * 20) {
            // Reached on the 601st try without a tap. `tap` from the condition above is still in
            // scope and gives the reason; `code` is still 1.
            std::fprintf(stderr, "tilecase: the trail panel takes no tap: %s\n", tap.Reason().c_str());
            break;
          }
        }
        ChallengeTrailsRewardWindow* reward = OpenRewardWindow();
        if (reward) {
          // Wait gets a tap on the box and Opened a tap on the take button; the other states are
          // left to run on. While a reward window is up, no other window is answered.
          if (reward->CurrentState() == RewardBoxWindow::State::Wait) {
            TapPath(engine, reward->GetGameObject(), "Panel/Box");
          } else if (wins < options.play && reward->CurrentState() == RewardBoxWindow::State::Opened) {
            // The last reward stays open for the picture.
            TapPath(engine, reward->GetGameObject(), "Panel/Take");
          }
        } else {
          AnswerWindows(engine, answered, true);
        }
        // Looked for only on the trail's map with no reward window open. The count rises only when
        // TapPath reports a tap, and while the pop-up is up no pin is tapped.
        platform::GameObject* popup = inTrail && !inLevel && !reward ? StartPopup() : nullptr;
        if (popup && TapPath(engine, *popup, "Panel/Start")) ++startPopupTaps;
        // The bar hides as a level is entered: what it showed last is what the level starts with.
        if (inTrail && !inLevel) {
          // A hidden bar gives null, which must not wipe the last budget seen.
          if (nlohmann::json shown = BudgetShown(); !shown.is_null()) budgetOnMap = std::move(shown);
        }
        // Starting a level takes two steps over several frames: the current pin is tapped while
        // there is no play button to press, and once the pre-level window is up its button is
        // pressed instead.
        if (inTrail && !popup && wins < options.play && !inLevel && !PressPreLevelPlay(engine)) {
          TapCurrentPin(engine);
        }
        // Played enough: the next level's window, opened by the map on its own, is closed so
        // the picture shows the trail.
        if (inTrail && wins >= options.play && !reward) ClosePreLevel(engine);
        // Testing `settle` below 0 starts the countdown only once. An open reward window will do
        // as the end, since the last one is deliberately not taken.
        if (settle < 0 && inTrail && wins >= options.play && (reward || (!inLevel && MapIsUp()))) {
          settle = kSettleFrames;
        }
        // Set to 30, the counter is first tested in the same frame and is found at 0 thirty frames
        // later, which is the only place where `code` becomes 0.
        if (settle >= 0 && settle-- == 0) {
          code = 0;
          break;
        }
      }
      // The loop can end while the last results are still being written, so up to 240 more frames
      // let their lines come out.
      for (long extra = 0; extra < kSettleFrames * 8 && !lines.empty() && !saves.Failed(); ++extra) {
        engine.Frame(1.f / 60.f);
        printSaved();
      }
      // A result that was never stored makes the run fail, even if all the wanted levels were won.
      if (!lines.empty()) code = 1;
      if (code != 0 && !saves.Failed()) {
        std::fprintf(stderr, "tilecase: the trail run did not end within %ld frames\n", kFrameLimit);
      }
      // What the run could not keep is not reported.
      if (!saves.Failed()) std::printf("%s\n", StateLine(granted, startPopupTaps).c_str());
      std::fflush(stdout);
      // Taken while the engine and its presenter still exist; a picture that cannot be written
      // also makes the run fail.
      if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
    }
    // These handlers refer to locals of this block, such as the auto player, so they have to go
    // before it closes.
    EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
    EventManager::Unsubscribe<EvLevelCompleted>(&kKey, &kKey);
  }
  EventManager::Unsubscribe<EvAddConsumable>(&kKey, &kKey);
  platform::Random::SetCurrent(previousRandom);
  return saves.Finish(code);
}

// The option values are shared pointers because the parser fills them after this method has
// returned, and the callback reads them later still.
void RegisterTrailCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  auto options = std::make_shared<TrailOptions>();
  auto profile = std::make_shared<std::string>();
  auto serverTime = std::make_shared<std::string>();
  auto screenshot = std::make_shared<std::string>();
  CLI::App& trail = cli.AddCommand(
      "trail",
      "go to the map, enter the running challenge trail, win --play of its levels and print one "
      "JSON line per level and one of the trail's state",
      [&cli, options, profile, serverTime, screenshot, dataDir] {
        if (!profile->empty()) {
          // Checked before anything is booted; an empty folder name skips the check and means a
          // player kept in memory.
          if (const std::string why = ProfileDirProblem(*profile); !why.empty()) {
            cli.Err() << "tilecase: the profile folder " << why << '\n';
            return 1;
          }
        }
        // The run gets a copy, so the shared options keep just what the parser wrote.
        TrailOptions run = *options;
        run.dataDir = dataDir;
        run.profileDir = *profile;
        run.screenshot = *screenshot;
        run.serverTimeMs = ParseIsoUtc(*serverTime).value_or(0);
        return RunTrail(run);
      });
  trail.add_option("--profile", *profile, "the profile folder (default: a fresh player in memory)")
      ->type_name("DIR");
  trail.add_option("--server-time", *serverTime, "the server's UTC time, e.g. 2026-03-01T12:00:00Z")
      ->type_name("ISO")
      ->check(IsoUtcValidator())
      ->required();
  CLI::Option* play = trail.add_option("--play", options->play, "win N levels of the trail")
                          ->type_name("N")
                          ->check(CLI::NonNegativeNumber);
  // A seed given without --play is refused by the parser.
  trail.add_option("--seed", options->seed, "the random seed of the deals (default 1)")
      ->type_name("S")
      ->check(CommandLine::WholeNumber())
      ->needs(play);
  trail.add_option("--screenshot", *screenshot, "write the last frame to FILE as a PNG picture")
      ->type_name("FILE");
}

}  // namespace tc
