/*
 * Taps through tutorials as a player would, keeps them away from other tools, or stops on one step
 * to picture and measure it. TutorialsAway answers the skip-tutorials query for as long as it
 * lives. TutorialTapper learns the current step from events; its Frame, called after each engine
 * frame, waits for the view to settle and then taps. RunHeadlessTutorial checks the tutorial and
 * step against the scene file before it starts a game. It then runs the tapper with that step
 * held, so the step is still on screen when its rectangles are read.
 */
#include "app/HeadlessTutorial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppComponents.h"
#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/HeadlessPlay.h"
#include "app/RunContext.h"
#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/Tutorial.h"
#include "gameplay/story/TutorialAnchor.h"
#include "gameplay/story/TutorialView.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "runtime/EnumUtils.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {

namespace {

const char kAwayKey = 0;

// Looked up anew on each call, so callers need not keep a pointer from one frame to the next; they
// must handle null.
TutorialView* FindView() { return platform::FindObjectOfType<TutorialView>(); }

// "tutorial_Pin_step_2" → (Pin, 2).
std::optional<std::pair<TutorialId, int>> ParseTrackingName(const std::string& name) {
  // In "tutorial_Pin_step_2" the head takes 9 characters and "_step_" stands at 12, so the id is
  // the 3 characters from 9 and the number starts at 18.
  const std::string head = "tutorial_";
  const size_t at = name.rfind("_step_");
  // In "tutorial_step_2" the "_step_" stands at 8, inside the head. Without the last test the
  // length `at - head.size()` would wrap around.
  if (name.rfind(head, 0) != 0 || at == std::string::npos || at < head.size()) return std::nullopt;
  const auto id = EnumUtils::TryParse<TutorialId>(name.substr(head.size(), at - head.size()));
  if (!id) return std::nullopt;
  try {
    // std::stoi throws when no number starts here or it does not fit an int; the catch turns both
    // into "no match".
    return std::make_pair(*id, std::stoi(name.substr(at + 6)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The tutorial case's tutorials as its levels scene holds them.
std::optional<TutorialSettings> ReadTutorialCase(const std::filesystem::path& dataDir, std::string& error) {
  const std::filesystem::path file = dataDir / "scenes" / "TUT_Levels_1.json";
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  try {
    const nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& object : scene.at("objects")) {
      for (const auto& component : object.value("components", nlohmann::json::array())) {
        if (component.value("type", "") != "Chapter") continue;
        const auto settings = component.find("settings");
        if (settings == component.end() || !settings->contains("tutorial")) continue;
        // The first Chapter component that carries tutorial settings ends the search. Malformed
        // JSON or a missing "objects" key throws instead and reaches the caller as `error`.
        return TutorialSettings::Read(settings->at("tutorial"));
      }
    }
  } catch (const std::exception& e) {
    error = file.string() + ": " + e.what();
    return std::nullopt;
  }
  error = file.string() + " holds no tutorials";
  return std::nullopt;
}

// What the player sees of an anchor: the drawn rectangles of its object and of the visible
// graphics below it (a bar's label, number and gauge), as one rectangle.
bool DrawnArea(const platform::GameObject& object, platform::ScreenRect& out) {
  if (!platform::DrawnRect(object, out)) return false;
  // Without a RectTransform the object's own rectangle is the whole answer, and its children are
  // not looked at.
  if (!object.GetComponent<platform::RectTransform>()) return true;
  for (const platform::Graphic* g : object.GetComponentsInChildren<platform::Graphic>()) {
    platform::ScreenRect r;
    if (!g->IsActiveAndEnabled() || !platform::DrawnRect(g->GetGameObject(), r) || r.w <= 0.f || r.h <= 0.f) continue;
    // The far edges are taken before `out` moves, as they depend on its old origin. With x 10, w
    // 20 joined to x 25, w 15, x1 is 40 and the result is x 10, w 30.
    const float x1 = std::max(out.x + out.w, r.x + r.w);
    const float y1 = std::max(out.y + out.h, r.y + r.h);
    out.x = std::min(out.x, r.x);
    out.y = std::min(out.y, r.y);
    out.w = x1 - out.x;
    out.h = y1 - out.y;
  }
  return true;
}

}  // namespace

// ---- TutorialsAway ----

TutorialsAway::TutorialsAway() {
  // Only the one cheat is switched on; the answer to a query for another id is left as it was.
  EventManager::Subscribe<SyncCheatState>(&kAwayKey, &kAwayKey, [](SyncCheatState& r) {
    if (r.id == CheatId::SkipTutorials) r.active = true;
  });
}

TutorialsAway::~TutorialsAway() { EventManager::Unsubscribe<SyncCheatState>(&kAwayKey, &kAwayKey); }

// ---- TutorialTapper ----

TutorialTapper::TutorialTapper(platform::Engine& engine, bool print) : engine_(engine), print_(print) {
  // Both subscriptions are keyed by `this` and capture it, so the destructor has to remove them. A
  // change in a tutorial's stats is what counts as its completion here.
  EventManager::Subscribe<EvTutorialStepActivated>(this, this, [this](const EvTutorialStepActivated& e) {
    OnStepActivated(e);
  });
  EventManager::Subscribe<EvTutorialStatsChanged>(this, this, [this](const EvTutorialStatsChanged& e) {
    OnCompleted(EvTutorialCompleted{e.id});
  });
}

TutorialTapper::~TutorialTapper() {
  EventManager::Unsubscribe<EvTutorialStepActivated>(this, this);
  EventManager::Unsubscribe<EvTutorialStatsChanged>(this, this);
}

bool TutorialTapper::StepShowing() {
  const TutorialView* view = FindView();
  return view && view->Visible();
}

// A new step starts its tap and settle counts from zero. `steps_` instead adds up per tutorial
// over its steps, and a name that does not parse leaves it alone.
void TutorialTapper::OnStepActivated(const EvTutorialStepActivated& e) {
  current_ = e.trackingName;
  tapsThisStep_ = 0;
  settledFrames_ = 0;
  if (const auto parsed = ParseTrackingName(e.trackingName)) steps_[parsed->first] += 1;
}

// Clearing `current_` comes before the print check, so a finished step is not taken for the
// current one even in a silent run. The step count is reset only after it has been printed.
void TutorialTapper::OnCompleted(const EvTutorialCompleted& e) {
  current_.clear();
  if (!print_) return;
  SyncTutorialStats stats;
  stats.id = e.id;
  EventManager::SyncBroadcast(stats);
  const nlohmann::ordered_json line{{"tutorial", ToString(e.id)},
                                    {"steps", steps_[e.id]},
                                    {"shows", stats.stats ? stats.stats->showsCount : 0}};
  steps_[e.id] = 0;
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

void TutorialTapper::Frame(TutorialId holdId, int holdStep) {
  TutorialView* view = FindView();
  if (!view || !view->Visible() || !view->Settled()) {
    settledFrames_ = 0;
    return;
  }
  // Counted before the hold is tested, so a held step goes on ageing and the caller can wait on
  // SettledFrames. For other steps the taps fall on settled frames 10, 30, 50 and so on.
  ++settledFrames_;
  if (holdId != TutorialId::None && current_ == TutorialTrackingName(holdId, holdStep)) return;
  // A player reads the step, then taps; the next hole a little later.
  if (settledFrames_ % 20 != 10) return;
  std::vector<TutorialMask*> holes;
  if (TutorialFader* fader = view->Fader()) {
    for (const auto& mask : fader->Masks()) {
      if (TutorialMask* m = mask.Get()) holes.push_back(m);
    }
  }
  platform::TapDriver hand(engine_);
  if (!holes.empty()) {
    // Successive taps go round the holes: with three of them, taps 0, 1, 2 and 3 hit holes 0, 1, 2
    // and 0 again.
    hand.Tap(&holes[static_cast<size_t>(tapsThisStep_) % holes.size()]->GetGameObject());
  } else if (platform::GameObject* catcher = view->tapHandler.Resolve(*view);
             catcher && catcher->ActiveInHierarchy()) {
    hand.Tap(catcher);
  } else {
    // A step without fader hears a tap anywhere, and so does the game: the map's left edge
    // holds nothing to press.
    hand.TapAt({8.f, static_cast<float>(platform::Screen::height) * 0.5f});
  }
  // Counts attempts, whether or not the tap had an effect, so the next try moves on to another
  // hole.
  ++tapsThisStep_;
}

// ---- the picture of one step ----

int RunHeadlessTutorial(const HeadlessTutorialOptions& options) {
  // Returns 2 for an unknown tutorial name or a step out of range, and 1 when the data, the run or
  // the picture fails.
  const auto id = EnumUtils::TryParse<TutorialId>(options.tutorial);
  if (!id) {
    std::fprintf(stderr, "tilecase: no tutorial named \"%s\"\n", options.tutorial.c_str());
    return 2;
  }
  std::string error;
  const auto settings = ReadTutorialCase(options.dataDir, error);
  if (!settings) {
    std::fprintf(stderr, "tilecase: %s\n", error.c_str());
    return 1;
  }
  // Points into `settings`, which therefore has to stay alive and unchanged as long as `desc` is
  // used.
  const TutorialDesc* desc = nullptr;
  for (const TutorialDesc& d : settings->tutorials) {
    if (d.id == *id) {
      desc = &d;
      break;
    }
  }
  if (!desc) {
    std::fprintf(stderr, "tilecase: the tutorial case has no tutorial %s\n", options.tutorial.c_str());
    return 1;
  }
  // Steps count from 1. The test for less than 1 comes first, so a negative step is not cast to a
  // huge unsigned value.
  if (options.step < 1 || static_cast<size_t>(options.step) > desc->steps.size()) {
    std::fprintf(stderr, "tilecase: tutorial %s has %zu steps\n", options.tutorial.c_str(), desc->steps.size());
    return 2;
  }
  // A tutorial that waits for a story point is met on the map, where that point plays: the
  // pins are left alone until it has come.
  bool onMap = false;
  for (const ConditionDesc& c : desc->activationConditions) onMap = onMap || c.type == ConditionType::StoryPointCompleted;

  RegisterAppComponents();
  RunContext context({}, options.dataDir, std::nullopt, std::nullopt, options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  platform::Random random(1);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  static const char kKey = 0;
  const MainMenuWatch mainMenu;
  const MapEntryScreensWatch entryScreens;
  // Both counters live outside the engine's block because the `hold` and level handlers capture
  // them and the failure message reads `frame` after the loop.
  long levelStartFrame = 0;
  long frame = 0;
  int code = 1;
  {
    platform::Engine engine(options.dataDir);
    platform::Presenter presenter(engine, nullptr);
    TutorialTapper tapper(engine, false);
    AutoPlayer autoplay(engine, false);
    // Dealt tiles stay a moment, so the tutorials of a level's start find them.
    autoplay.hold = [&] { return TutorialTapper::StepShowing() || frame < levelStartFrame + 120; };
    // The start frame is recorded before auto-play is told, so the 120-frame wait in `hold`
    // already covers the new level.
    EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
      levelStartFrame = frame;
      autoplay.LevelStarted();
    });
    const std::string wanted = TutorialTrackingName(*id, options.step);
    if (platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      constexpr long kFrameLimit = 60000;
      bool pressed = false;
      std::vector<platform::WeakRef<Window>> answered;
      for (frame = 1; frame <= kFrameLimit; ++frame) {
        engine.Frame(1.f / 60.f);
        if (mainMenu.Open() && !pressed) {
          pressed = PressPlay(engine);
          // Tiles take taps only with their choreographies on.
          if (pressed) EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, false});
        }
        if (pressed) AnswerWindows(engine, answered, true);
        // The service's screens over the map are closed, as a player does to go on.
        if (pressed) CloseServiceScreen(engine);
        // PressPreLevelPlay taps when it can, so it comes last in the test: a pin is tapped only
        // when there was no Play to press.
        if (!onMap && pressed && !TutorialTapper::StepShowing() && !PressPreLevelPlay(engine)) {
          TapCurrentPin(engine);
        }
        tapper.Frame(*id, options.step);
        // The tapper has just run for this frame, so its counts are current. A screen of the map
        // entry could still lie over the step, hence the wait for those to end as well.
        if (tapper.CurrentStep() == wanted && tapper.SettledFrames() >= options.frames &&
            !entryScreens.Running()) {
          code = 0;
          break;
        }
      }
    }
    if (code != 0) {
      // When the loop runs out, `frame` is one past the limit, hence the minus one.
      std::fprintf(stderr, "tilecase: tutorial %s step %d did not show within %ld frames\n",
                   options.tutorial.c_str(), options.step, frame - 1);
    } else {
      TutorialView* view = FindView();
      size_t holes = 0;
      // Where the picture shows each hole, and what it is over: pixels from its top left.
      nlohmann::json centres = nlohmann::json::array();
      nlohmann::json over = nlohmann::json::array();
      const float screenHeight = static_cast<float>(platform::Screen::height);
      // Screen rectangles measure y from the bottom, the picture from the top. On a 1000-pixel
      // screen, y 100 with height 50 becomes a top edge of 850.
      const auto pixels = [screenHeight](const platform::ScreenRect& r) {
        return nlohmann::json{std::lround(r.x), std::lround(screenHeight - r.y - r.h), std::lround(r.w),
                              std::lround(r.h)};
      };
      // The rectangles below are read outside an engine frame, so the layout is brought up to date
      // first.
      platform::CanvasLayout::Update();
      if (TutorialFader* fader = view ? view->Fader() : nullptr) {
        for (const auto& m : fader->Masks()) {
          TutorialMask* mask = m.Get();
          auto* rt = mask ? mask->GetComponent<platform::RectTransform>() : nullptr;
          // Masks that are gone or have no RectTransform are skipped, so `holes`, `centres` and
          // `over` stay equal in length.
          if (!rt) continue;
          ++holes;
          const platform::ScreenRect hole = rt->WorldRect();
          const platform::Vector2 c = hole.Center();
          centres.push_back({std::lround(c.x), std::lround(screenHeight - c.y)});
          // The mask's id and state together name the object it is meant to uncover. When the
          // query brings back no transform, or the object is not drawn, "target" is printed as
          // null.
          SyncTutorialAnchor anchor;
          anchor.id = mask->id;
          anchor.state = mask->state;
          EventManager::SyncBroadcast(anchor);
          platform::ScreenRect target;
          const bool drawn = anchor.transform && DrawnArea(anchor.transform->GetGameObject(), target);
          over.push_back({{"anchor", ToString(mask->id)},
                          {"rect", pixels(hole)},
                          {"target", drawn ? pixels(target) : nlohmann::json()}});
        }
      }
      size_t arrows = 0;
      nlohmann::json arrowRects = nlohmann::json::array();
      nlohmann::json texts = nlohmann::json::array();
      if (view) {
        for (const auto& a : view->Arrows()) {
          if (!a.Get()) continue;
          // Counted before the rectangle is asked for, so "arrows" can be larger than the number
          // of entries in "arrowRects".
          ++arrows;
          platform::ScreenRect r;
          if (platform::DrawnRect(*a.Get(), r)) arrowRects.push_back(pixels(r));
        }
        // The bubble's lines as drawn.
        for (platform::Text* t : view->GetGameObject().GetComponentsInChildren<platform::Text>()) {
          if (!t->IsActiveAndEnabled() || t->GetText().empty()) continue;
          const platform::ScreenRect r = t->DrawnExtent();
          if (r.w > 0.f) texts.push_back(pixels(r));
        }
      }
      // A failed picture changes only the exit code; the line with the measurements is still
      // printed.
      if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
      const nlohmann::ordered_json line{{"tutorial", options.tutorial}, {"step", options.step},
                                        {"holes", holes},           {"arrows", arrows},
                                        {"frames", frame},          {"holeCentres", centres},
                                        {"over", over},             {"arrowRects", arrowRects},
                                        {"texts", texts}};
      std::printf("%s\n", line.dump().c_str());
      std::fflush(stdout);
    }
    // Has to happen inside the block, since the handler captures `autoplay`.
    EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  }
  // The engine has been destroyed with the block above, so it no longer needs `random` when the
  // previous generator returns.
  platform::Random::SetCurrent(previousRandom);
  return code;
}

}  // namespace tc
