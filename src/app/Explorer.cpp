#include "app/Explorer.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Headless.h"
#include "app/JsonLine.h"
#include "app/RunContext.h"
#include "app/ScreenChecks.h"
#include "app/ScreenOptions.h"
#include "app/ServiceOptions.h"
#include "app/ShowLevelChapter.h"
#include "events/EventManager.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/TileClickHandler.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/PinsTouchHandler.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/TutorialView.h"
#include "platform/ads/LocalAdScreen.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/BuildFlags.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/LocalServiceScreen.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/GameServices.h"
#include "platform/social/LocalSocialDialog.h"
#include "platform/store/LocalPurchaseSheet.h"
#include "platform/store/Store.h"
#include "runtime/CommandLine.h"
#include "runtime/GlobalCache.h"
#include "runtime/LevelStateEvents.h"
#include "runtime/Progress.h"
#include "services/IAPHandler.h"
#include "services/Localization.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"
#include "ui/WindowsManager.h"

namespace tc {

namespace {

namespace fs = std::filesystem;
using Line = nlohmann::ordered_json;

constexpr float kFrame = 1.f / 60.f;
// A state has come to rest when it has not changed for this long with nothing under way; a
// state that keeps input locked counts as at rest after the longer wait.
constexpr long kQuietFrames = 30;
constexpr long kLockedQuietFrames = 180;
// Every run starts at the same time of day on the same day, and its clock moves with the frames.
constexpr int64_t kStartUtcMs = 1772366400000;  // 2026-03-01T12:00:00Z

// What the explorer does in a state: tap a control, press the back key, or play the open level
// by tapping its free pairs.
struct Action {
  enum class Kind { Tap, Back, PlayLevel };
  Kind kind = Kind::Tap;
  std::string control;  // the control's id, for a tap
  std::string label;    // what it shows, for the reader

  std::string Name() const {
    switch (kind) {
      case Kind::Back:
        return "back";
      case Kind::PlayLevel:
        return "play the level";
      case Kind::Tap:
        break;
    }
    return label.empty() ? control : control + " \"" + label + "\"";
  }
  bool operator==(const Action& o) const { return kind == o.kind && control == o.control; }
};

Line PathJson(const std::vector<Action>& path) {
  Line out = Line::array();
  for (const Action& a : path) out.push_back(a.Name());
  return out;
}

// A control as the explorer found it: its id and a point of it that reaches it.
struct Control {
  std::string id;
  std::string label;
  platform::Vector2 point;
  // The tab already chosen: a tap on it does nothing by design.
  bool chosen = false;
};

bool ChosenTab(const platform::GameObject& o) {
  const auto* toggle = o.GetComponent<platform::Toggle>();
  if (!toggle || !toggle->IsOn()) return false;
  const auto* group = toggle->group.Get<platform::ToggleGroup>(*toggle);
  return group && !group->allowSwitchOff;
}

// The first text shown below an object: what a player reads on a button.
std::string LabelOf(const platform::GameObject& object) {
  for (const platform::Text* t : object.GetComponentsInChildren<platform::Text>()) {
    if (t->IsActiveAndEnabled() && !t->GetText().empty()) {
      std::string text = t->GetText();
      if (text.size() > 40) text = text.substr(0, 40) + "...";
      return text;
    }
  }
  return {};
}

// Lines of the log that a player should never cause: warnings, errors and exceptions, and the
// game's own error lines (logged at information level in red).
class LogWatch {
 public:
  struct Entry {
    platform::LogLevel level;
    std::string text;
  };

  LogWatch() {
    previousSink_ = platform::Log::SetSink(&quiet_);
    id_ = platform::Log::AddListener([this](platform::LogLevel level, std::string_view line) {
      const bool red = line.find("<color=#FF0000FF>") != std::string_view::npos;
      if (level <= platform::LogLevel::Info && !red) return;
      entries_.push_back({level, std::string(line)});
    });
  }
  ~LogWatch() {
    platform::Log::RemoveListener(id_);
    platform::Log::SetSink(previousSink_);
  }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  std::vector<Entry> Take() { return std::exchange(entries_, {}); }
  void Clear() { entries_.clear(); }

 private:
  // The game's own lines stay out of the explorer's output: what matters becomes a finding.
  class Quiet : public platform::ILogSink {
   public:
    void Write(platform::LogLevel, std::string_view) override {}
  };
  Quiet quiet_;
  platform::ILogSink* previousSink_ = nullptr;
  int id_ = 0;
  std::vector<Entry> entries_;
};

// Counts the notifications that go out while a press or a release is being handled.
struct BusWatch {
  static inline bool inInput = false;
  static inline long sent = 0;
  static void Observe(const void*) {
    if (inInput) ++sent;
  }
};

// The markup of the game's log lines, taken off for the report.
std::string PlainLine(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '<') {
      const size_t end = line.find('>', i);
      const std::string tag = end == std::string::npos ? "" : line.substr(i, end - i + 1);
      if (tag == "<b>" || tag == "</b>" || tag == "</color>" || tag.rfind("<color=", 0) == 0) {
        i = end;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

struct Settings {
  ExploreOptions options;
  std::map<std::string, std::string> overlay;  // data path -> text
  ServiceOptions services;
};

// One play of the game from its start: the device, the vendors' stand-ins, the engine and the
// player's hand, all fresh. The same actions from the start give the same screens.
class Session {
 public:
  // What the screen holds that tells states apart, found in one pass.
  struct Scan {
    WindowsManager* manager = nullptr;
    IAPHandler* iap = nullptr;
    bool dialog = false;
    bool tutorial = false;
    bool servicePage = false;
    bool servicePageTimed = false;  // it ends by itself
    bool adScreen = false;
    bool purchaseSheet = false;
    bool socialDialog = false;
  };

  Session(const Settings& settings, int number)
      : settings_(settings),
        clock_(kStartUtcMs),
        previousClock_(platform::IDeviceClock::SetCurrent(&clock_)),
        previousAudio_(platform::IAudioOutput::SetCurrent(&audio_)),
        random_(settings.options.seed),
        previousRandom_(platform::Random::SetCurrent(&random_)) {
    EventManager::CleanUp();
    platform::Nimbrel::Instance().Reset();
    platform::GameServices::Instance().Reset();
    platform::Time::Reset();
    if (!settings.options.profileDir.empty()) {
      // The player's folder is never written: each play has its own copy.
      copy_ = fs::temp_directory_path() /
              ("tilecase-explore-" + std::to_string(getpid()) + "-" + std::to_string(number));
      std::error_code ec;
      fs::remove_all(copy_, ec);
      fs::create_directories(copy_ / "profile", ec);
      fs::copy(settings.options.profileDir, copy_ / "profile", fs::copy_options::recursive, ec);
      if (ec) error_ = "the profile folder cannot be copied: " + ec.message();
    }
    if (!error_.empty()) return;
    context_ = std::make_unique<RunContext>(copy_.empty() ? fs::path() : copy_ / "profile",
                                            settings.options.dataDir, std::nullopt, std::nullopt,
                                            settings.services);
    if (!context_->Error().empty()) {
      error_ = context_->Error();
      return;
    }
    // A player with no money to spend closes the store's sheet without buying.
    context_->Store().Settings().outcome = "UserCancelled";
    context_->Store().Settings().outcomes.clear();
    engine_ = std::make_unique<platform::Engine>(settings.options.dataDir);
    for (const auto& [path, text] : settings.overlay) engine_->PutData(path, text);
    presenter_ = std::make_unique<platform::Presenter>(*engine_, nullptr);
    driver_ = std::make_unique<platform::TapDriver>(*engine_, kFrame);
    // A press or a release handled: what it sends is the control's answer.
    const auto handler = std::make_shared<platform::InputState::PointerHandler>();
    *handler = engine_->Input().SetPointerHandler([handler](const platform::PointerEvent& e) {
      BusWatch::inInput = true;
      (*handler)(e);
      BusWatch::inInput = false;
    });
    pointerHandler_ = handler;
    clockHook_ = engine_->AddHook(platform::LoopHook::Update, [this] {
      clockUs_ += 1000000 / 60;
      clock_.SetUtcMs(kStartUtcMs + clockUs_ / 1000);
    });
    EventManager::Subscribe<EvMilestoneAchieved>(this, this, [this](const EvMilestoneAchieved& e) {
      constexpr std::string_view kStarted = "_story_point_started";
      constexpr std::string_view kCompleted = "_story_point_completed";
      if (e.name.ends_with(kStarted))
        storyPoint_ = e.name.substr(0, e.name.size() - kStarted.size());
      if (e.name.ends_with(kCompleted)) storyPoint_.clear();
    });
    EventManager::Subscribe<EvTutorialStepActivated>(
        this, this, [this](const EvTutorialStepActivated& e) { tutorialStep_ = e.trackingName; });
    EventManager::Subscribe<EvLevelStarted>(this, this,
                                            [this](const EvLevelStarted&) { levelStop_.clear(); });
    EventManager::Subscribe<EvIapFailed>(this, this, [this](const EvIapFailed& e) {
      if (e.error == platform::ToString(platform::PurchaseFailureReason::UserCancelled))
        cancelled_.push_back(e.productId);
    });
  }

  ~Session() {
    EventManager::Unsubscribe<EvMilestoneAchieved>(this, this);
    EventManager::Unsubscribe<EvTutorialStepActivated>(this, this);
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    EventManager::Unsubscribe<EvIapFailed>(this, this);
    if (engine_) {
      engine_->RemoveHook(clockHook_);
      engine_->Input().SetPointerHandler(std::move(*pointerHandler_));
    }
    driver_.reset();
    presenter_.reset();
    engine_.reset();
    context_.reset();
    EventManager::CleanUp();
    platform::Nimbrel::Instance().Reset();
    platform::Random::SetCurrent(previousRandom_);
    platform::IAudioOutput::SetCurrent(previousAudio_);
    platform::IDeviceClock::SetCurrent(previousClock_);
    if (!copy_.empty()) {
      std::error_code ec;
      fs::remove_all(copy_, ec);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& Error() const { return error_; }

  // Loads the application and lets it come to rest.
  bool Boot() {
    if (!error_.empty()) return false;
    if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      error_ = "the application scene cannot be loaded";
      return false;
    }
    Settle();
    return true;
  }

  struct Outcome {
    bool done = false;    // the action could be made (the control was there to tap)
    std::string miss;     // why not
    long sounds = 0;      // started while the tap was handled
    long events = 0;      // notifications sent while it was handled
    bool chosen = false;  // the tap was on the tab already chosen
  };

  Outcome Do(const Action& action) {
    Outcome out;
    const long soundsBefore = OneShots();
    BusWatch::sent = 0;
    switch (action.kind) {
      case Action::Kind::Back:
        driver_->Back();
        frames_ += 2;
        break;
      case Action::Kind::PlayLevel:
        PlayLevel();
        break;
      case Action::Kind::Tap: {
        const std::optional<Control> control = FindControl(action.control);
        if (!control) {
          out.miss = "not there to tap";
          return out;
        }
        out.chosen = control->chosen;
        driver_->TapAt(control->point);
        frames_ += 2;
        break;
      }
    }
    out.done = true;
    out.sounds = OneShots() - soundsBefore;
    out.events = BusWatch::sent;
    log_.push_back(action);
    Settle();
    return out;
  }

  // The lines the purchase handler logs, as warnings, for each sheet the explorer closed since
  // the last call: a player closing the sheet is no fault of the game.
  std::set<std::string> TakeOwnCancels() {
    std::set<std::string> lines;
    for (const std::string& id : std::exchange(cancelled_, {})) {
      lines.insert("IAPHandler: purchase failed: " + id);
      lines.insert(platform::ToString(platform::PurchaseFailureReason::UserCancelled));
    }
    return lines;
  }

  const std::vector<Action>& Log() const { return log_; }
  bool Settled() const { return settled_; }
  platform::Engine& Engine() { return *engine_; }
  platform::Presenter& Presenter() { return *presenter_; }

  // What the screen is: the scenes, map or level, the stacked windows and what covers them.
  // Coarse on purpose: a scroll, a score or a dialog's line does not make another state.
  struct Screen {
    std::string key;
    std::vector<std::string> windows;  // stacked, oldest first
    bool topIgnoresBack = false;
    bool levelPlayable = false;  // a level in play with nothing over it
  };

  Screen Look(Scan* scanOut = nullptr) {
    Screen s;
    if (engine_->QuitRequested()) {
      s.key = "quit";
      return s;
    }
    std::string scenes;
    for (int i = 0; i < platform::SceneManager::SceneCount(); ++i) {
      const std::string name = platform::SceneManager::GetSceneAt(i).Name();
      if (name == "Application") continue;
      scenes += (scenes.empty() ? "" : "+") + name;
    }
    s.key = scenes.empty() ? "Application" : scenes;
    const Scan scan = ScanObjects();
    if (scanOut) *scanOut = scan;
    SyncLevelState level;
    SyncGameState game;
    SyncCurrentLevel current;
    const LevelId currentLevel = EventManager::SyncBroadcast(current).levelId;
    const std::string levelName = ToString(currentLevel);
    if (EventManager::SyncBroadcast(level).active) {
      s.key += " level " + levelName;
      // A level stopped by a tutorial or a window goes on from where it stopped: after each
      // stop it is a state of its own, so the level is played on from there.
      if (!levelStop_.empty()) s.key += " after " + levelStop_;
    } else if (currentLevel.caseId != CaseId::None) {
      const bool map = EventManager::SyncBroadcast(game).isLocation;
      s.key += map ? " map" : "";
      // The map before the first level and after the fifth are not the same place, nor are the
      // results of one level those of the next; the shop over the map is the same shop.
      const std::vector<Window*> stacked =
          scan.manager ? scan.manager->Stacked() : std::vector<Window*>{};
      if (stacked.empty() || LevelFieldOfWindowContext(*scan.manager, stacked.front()->id)) {
        SyncCaseMaxAvailableLevel won;
        won.caseId = currentLevel.caseId;
        EventManager::SyncBroadcast(won);
        s.key += " at " + levelName + ", " + std::to_string(won.levelIndex) + " won";
      }
    }
    if (scan.manager) {
      for (Window* w : scan.manager->Stacked()) s.windows.emplace_back(ToString(w->id));
      const std::vector<Window*> stacked = scan.manager->Stacked();
      if (!stacked.empty()) s.topIgnoresBack = !stacked.back()->CanBeClosedByButtonBack();
    }
    if (!s.windows.empty()) {
      std::string list;
      for (const std::string& w : s.windows) list += (list.empty() ? "" : " > ") + w;
      s.key += " [" + list + "]";
    }
    std::vector<std::string> over;
    if (scan.dialog) over.push_back("dialog " + storyPoint_);
    if (scan.tutorial) over.push_back("tutorial " + tutorialStep_);
    if (scan.servicePage) over.push_back("service page");
    if (scan.adScreen) over.push_back("ad");
    if (scan.purchaseSheet) over.push_back("purchase sheet");
    if (scan.socialDialog) over.push_back("social dialog");
    if (platform::GameServices::Instance().ChooserShown()) over.push_back("account chooser");
    if (!over.empty()) {
      std::string list;
      for (const std::string& o : over) list += (list.empty() ? "" : ", ") + o;
      s.key += " {" + list + "}";
    }
    s.levelPlayable = level.active && s.windows.empty() && over.empty() && !InputLocked();
    return s;
  }

  // Every control a finger can reach now: buttons, toggles, fields and whatever else takes a
  // press where it is drawn, and the map's pins. Tiles are played pair by pair instead (one
  // tile alone leads nowhere). Worked out once
  // per frame.
  const std::vector<Control>& Controls() {
    if (controlsFrame_ == frames_) return controls_;
    controlsFrame_ = frames_;
    controls_.clear();
    platform::CanvasLayout::Update();
    const std::vector<platform::Canvas*> roots = platform::CanvasLayout::SortedRoots();
    const int blocker = TopBlocker(roots);
    std::set<const platform::GameObject*> seen;
    std::map<std::string, int> ids;
    const auto add = [&](const platform::GameObject& o, platform::Vector2 point) {
      std::string id = platform::PathOf(o);
      if (const int n = ids[id]++; n > 0) id += "#" + std::to_string(n + 1);
      controls_.push_back({id, LabelOf(o), point, ChosenTab(o)});
    };
    // Under a canvas that catches every point nothing below it can be reached: no need to try.
    const auto below = [&](const platform::GameObject& o) {
      if (blocker < 0) return false;
      const platform::Canvas* sorting = nullptr;
      for (const platform::GameObject* p = &o; p && !sorting; p = p->Parent()) {
        const auto* c = p->GetComponent<platform::Canvas>();
        if (c && c->Enabled() && c->SortsOnItsOwn()) sorting = c;
      }
      if (!sorting) return true;  // in the world, under every canvas
      const auto it = std::find(roots.begin(), roots.end(), sorting);
      return it != roots.end() && it - roots.begin() < blocker;
    };
    bool pins = false;
    engine_->VisitComponents(false, [&](platform::Component& c) {
      platform::GameObject& o = c.GetGameObject();
      if (!seen.insert(&o).second) return true;
      if (o.GetComponent<PinsTouchHandler>()) {
        pins = !below(o);
        return true;
      }
      if (o.GetComponent<TileTapTarget>()) return true;
      // A switched-off button takes no tap in the game, so it is no control here either.
      const auto selectables = o.GetComponents<platform::Selectable>();
      const bool selectable = std::any_of(selectables.begin(), selectables.end(),
                                          [](const platform::Selectable* s) { return s->Enabled(); });
      if (!selectable && !platform::TakesTaps(o)) return true;
      if (below(o)) return true;
      const platform::TapPoint p = platform::FindTapPoint(&o);
      if (p) add(o, p.point);
      return true;
    });
    if (pins) {
      for (Pin* pin : platform::FindObjectsOfType<Pin>()) {
        if (const auto point = PinTapPoint(*pin)) add(pin->GetGameObject(), *point);
      }
    }
    return controls_;
  }

  std::optional<Control> FindControl(const std::string& id) {
    for (const Control& c : Controls()) {
      if (c.id == id) return c;
    }
    return std::nullopt;
  }

  // The texts and controls on the screen, without the ones that count (a clock, a score): a
  // tap that changes them has answered even when the state stays.
  std::string Signature() {
    std::string out;
    for (const Control& c : Controls()) out += c.id + "\n";
    for (const platform::Text* t : platform::FindObjectsOfType<platform::Text>()) {
      const std::string& text = t->GetText();
      if (text.empty() ||
          std::any_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        continue;
      }
      out += text + "\n";
    }
    return out;
  }

 private:
  Scan ScanObjects() {
    Scan s;
    if (!manager_) manager_ = platform::FindObjectOfType<WindowsManager>();
    if (!iap_) iap_ = platform::FindObjectOfType<IAPHandler>();
    s.manager = manager_.Get();
    s.iap = iap_.Get();
    if (const DialogView* d = CurrentDialogView()) {
      s.dialog = d->IsActiveAndEnabled() && d->CurrentState() != DialogView::State::Complete &&
                 d->CurrentState() != DialogView::State::Destroyed &&
                 d->CurrentState() != DialogView::State::Initial;
    }
    // The overlays are canvases of their own: the live canvases name them.
    for (platform::Canvas* c : platform::Canvas::Live()) {
      if (!c->IsAlive()) continue;
      const platform::GameObject& o = c->GetGameObject();
      if (const auto* t = o.GetComponentInParent<TutorialView>())
        s.tutorial = s.tutorial || t->Visible();
      if (const auto* p = o.GetComponent<platform::LocalServiceScreen>(); p && p->Shown()) {
        s.servicePage = true;
        s.servicePageTimed = s.servicePageTimed || p->closeAfterS >= 0;
      }
      s.adScreen = s.adScreen || o.GetComponent<platform::LocalAdScreen>();
      s.purchaseSheet = s.purchaseSheet || o.GetComponent<platform::LocalPurchaseSheet>();
      s.socialDialog = s.socialDialog || o.GetComponent<platform::LocalSocialDialog>();
    }
    return s;
  }

  // The topmost sorting root (its index back to front) that takes input and has a graphic
  // over the whole screen that catches taps; -1 when none does.
  static int TopBlocker(const std::vector<platform::Canvas*>& roots) {
    const platform::ScreenRect screen{0.f, 0.f, static_cast<float>(platform::Screen::width),
                                      static_cast<float>(platform::Screen::height)};
    for (int i = static_cast<int>(roots.size()) - 1; i >= 0; --i) {
      platform::Canvas* root = roots[static_cast<size_t>(i)];
      const auto* raycaster = root->GetComponent<platform::GraphicRaycaster>();
      if (!raycaster || !raycaster->Enabled()) continue;
      bool covers = false;
      platform::CanvasLayout::VisitGraphics(*root, [&](const platform::CanvasLayout::Visit& v) {
        if (!v.graphic->raycastTarget || !v.blocksRaycasts) return;
        const platform::ScreenRect r = v.clip ? *v.clip : v.screen;
        const platform::ScreenRect& g = v.screen;
        const bool whole = g.x <= 0.f && g.y <= 0.f && g.x + g.w >= screen.w &&
                           g.y + g.h >= screen.h && r.x <= 0.f && r.y <= 0.f &&
                           r.x + r.w >= screen.w && r.y + r.h >= screen.h;
        covers = covers || whole;
      });
      if (covers) return i;
    }
    return -1;
  }

  static bool InputLocked() {
    SyncModeState input;
    input.mode = Mode::PlayerInputLocked;
    return EventManager::SyncBroadcast(input).enabled;
  }

  // Something is under way that will change the screen by itself.
  static bool Busy(const Scan& scan) {
    if (platform::Nimbrel::Instance().PendingReplies() > 0) return true;
    // The vendors' pages that nobody answers here end by themselves: the ad plays out, the
    // store and the social network answer as their files say, the account chooser signs in.
    if (scan.adScreen || scan.purchaseSheet || scan.socialDialog || scan.servicePageTimed ||
        platform::GameServices::Instance().ChooserShown()) {
      return true;
    }
    if (scan.iap && scan.iap->PurchaseInProgress()) return true;
    if (const WindowsManager* m = scan.manager) {
      if (m->LiveCount() != m->StackedCount()) return true;
      for (const Window* w : m->Stacked()) {
        if (!w->Opened()) return true;
      }
    }
    return false;
  }

  // Frames until the screen has come to rest, at most the step's bound.
  void Settle() {
    std::string last;
    long quiet = 0;
    settled_ = false;
    for (long i = 0; i < settings_.options.stepFrames; ++i) {
      Frame();
      if (engine_->QuitRequested()) {
        settled_ = true;
        return;
      }
      Scan scan;
      const std::string key = Look(&scan).key;
      quiet = key == last && !Busy(scan) ? quiet + 1 : 0;
      last = key;
      if (quiet >= kLockedQuietFrames || (quiet >= kQuietFrames && !InputLocked())) {
        settled_ = true;
        return;
      }
    }
  }

  void Frame() {
    engine_->Frame(kFrame);
    ++frames_;
  }

  // Plays the open level as a player in a hurry: taps the two tiles of a free pair, special
  // tiles first, waits for them to fly, and goes on while the level is there to play and some
  // pair takes; stops at anything that asks the player (a window, a tutorial), which the
  // level's state then names, or when no pair takes.
  void PlayLevel() {
    std::vector<Tile*> free;
    for (long spent = 0; spent < settings_.options.stepFrames;) {
      const Screen screen = Look();
      if (!screen.levelPlayable) return;
      Field* field = platform::FindObjectOfType<Field>();
      if (!field) return;
      field->GetAvailableTiles(free);
      // The free tiles by face, each face in the field's order: the same game every time.
      std::stable_sort(free.begin(), free.end(),
                       [](const Tile* a, const Tile* b) { return a->TypeId() < b->TypeId(); });
      std::vector<std::pair<Tile*, Tile*>> pairs;
      for (size_t i = 0; i + 1 < free.size();) {
        size_t j = i;
        while (j < free.size() && free[j]->TypeId() == free[i]->TypeId()) ++j;
        if (j - i >= 2) {
          std::stable_sort(free.begin() + static_cast<std::ptrdiff_t>(i),
                           free.begin() + static_cast<std::ptrdiff_t>(j),
                           [](const Tile* a, const Tile* b) { return a->tileType > b->tileType; });
          pairs.emplace_back(free[i], free[i + 1]);
        }
        i = j;
      }
      std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return (a.first->tileType > TileType::Basic) > (b.first->tileType > TileType::Basic);
      });
      SyncTilesCount before;
      EventManager::SyncBroadcast(before);
      bool matched = false;
      for (const auto& [first, second] : pairs) {
        const platform::GameObject& a = first->GetGameObject();
        const platform::GameObject& b = second->GetGameObject();
        if (!platform::FindTapPoint(&a) || !platform::FindTapPoint(&b)) continue;
        driver_->Tap(&a);
        driver_->Tap(&b);
        frames_ += 4;
        spent += 4;
        // The pair flies to its slots; then the field is checked.
        for (long wait = 0; wait < 240 && ChoreographyPlaying(); ++wait, ++spent) Frame();
        SyncTilesCount after;
        matched = EventManager::SyncBroadcast(after).tilesCount < before.tilesCount;
        if (matched) break;
      }
      if (!matched) return;
      // What stopped the play, if something did, names the level's state from now on.
      Scan scan;
      const Screen now = Look(&scan);
      if (scan.tutorial) {
        levelStop_ = tutorialStep_;
      } else if (!now.windows.empty()) {
        levelStop_ = now.windows.back();
      }
    }
  }

  static bool ChoreographyPlaying() {
    SyncModeState lock;
    lock.mode = Mode::FieldChoreographyPlaying;
    return EventManager::SyncBroadcast(lock).enabled;
  }

  long OneShots() const {
    long n = 0;
    for (const auto& played : audio_.History()) n += played.loop ? 0 : 1;
    return n;
  }

  // A pin is tapped where the map's touch handler takes the press and finds that pin.
  static std::optional<platform::Vector2> PinTapPoint(Pin& pin) {
    platform::ScreenRect rect;
    if (!pin.GetGameObject().ActiveInHierarchy() ||
        !platform::DrawnRect(pin.GetGameObject(), rect)) {
      return std::nullopt;
    }
    const platform::EventSystem* events = platform::EventSystem::Current();
    if (!events) return std::nullopt;
    const float w = static_cast<float>(platform::Screen::width);
    const float h = static_cast<float>(platform::Screen::height);
    for (const float fy : {0.5f, 0.3f, 0.7f}) {
      for (const float fx : {0.5f, 0.3f, 0.7f}) {
        const platform::Vector2 p{rect.x + rect.w * fx, rect.y + rect.h * fy};
        if (p.x < 0.f || p.y < 0.f || p.x >= w || p.y >= h) continue;
        const platform::RaycastResult hit = events->Raycast(p);
        platform::GameObject* handler =
            platform::EventSystem::GetEventHandler<platform::IPointerDownHandler>(hit.gameObject);
        if (handler && handler->GetComponent<PinsTouchHandler>() &&
            PinsTouchHandler::TryHitPin(p) == &pin) {
          return p;
        }
      }
    }
    return std::nullopt;
  }

  const Settings& settings_;
  platform::ManualDeviceClock clock_;
  platform::IDeviceClock* previousClock_;
  int64_t clockUs_ = 0;
  platform::NullAudioOutput audio_;
  platform::IAudioOutput* previousAudio_;
  platform::Random random_;
  platform::Random* previousRandom_;
  platform::ScopedMemoryPreferences prefs_;
  fs::path copy_;
  std::unique_ptr<RunContext> context_;
  std::unique_ptr<platform::Engine> engine_;
  std::unique_ptr<platform::Presenter> presenter_;
  std::unique_ptr<platform::TapDriver> driver_;
  std::shared_ptr<platform::InputState::PointerHandler> pointerHandler_;
  int clockHook_ = 0;
  std::vector<Action> log_;
  bool settled_ = false;
  long frames_ = 0;
  long controlsFrame_ = -1;
  std::vector<Control> controls_;
  platform::WeakRef<WindowsManager> manager_;
  platform::WeakRef<IAPHandler> iap_;
  std::string storyPoint_;
  std::string tutorialStep_;
  // What last stopped the play of the level (a tutorial step, a window), since it began.
  std::string levelStop_;
  // Products whose store sheet was closed without buying, since TakeOwnCancels.
  std::vector<std::string> cancelled_;
  std::string error_;
};

// A state the walk has told apart, with the way there and what it tried.
struct State {
  int index = 0;
  std::string key;
  std::vector<Action> path;
  std::vector<std::string> windows;
  bool topIgnoresBack = false;
  bool isQuit = false;
  // What to try: the controls seen on arrival, the back key and playing the level; `prefix` is what
  // was done within the state to reveal a control that was not there on arrival.
  struct Todo {
    Action action;
    std::vector<Action> prefix;
  };
  std::vector<Todo> todo;
  std::set<std::string> known;  // control ids in `todo`
  size_t next = 0;
  bool explored = false;
  struct Move {
    Action action;
    int to = -1;  // -1: beyond the bound on states
  };
  std::vector<Move> moves;
};

class Walk {
 public:
  Walk(const Settings& settings, std::ostream& out, std::ostream& err)
      : settings_(settings), out_(out), err_(err) {}

  int Run() {
    RegisterAppComponents();
    const auto started = std::chrono::steady_clock::now();
    if (!OpenFiles()) return 1;
    BusWatch::sent = 0;
    const auto previousObserver = EventManager::SetBroadcastObserver(&BusWatch::Observe);
    const int code = Explore();
    EventManager::SetBroadcastObserver(previousObserver);
    if (code != 0) return code;
    Judge();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return Summarize(seconds);
  }

 private:
  bool OpenFiles() {
    if (!settings_.options.report.empty()) {
      std::error_code ec;
      if (settings_.options.report.has_parent_path())
        fs::create_directories(settings_.options.report.parent_path(), ec);
      report_.open(settings_.options.report, std::ios::binary | std::ios::trunc);
      if (!report_) {
        err_ << "tilecase: cannot write the report " << settings_.options.report.string() << "\n";
        return false;
      }
    }
    if (!settings_.options.pictures.empty()) {
      std::error_code ec;
      fs::create_directories(settings_.options.pictures, ec);
      if (ec) {
        err_ << "tilecase: cannot make the pictures folder " << settings_.options.pictures.string()
             << ": " << ec.message() << "\n";
        return false;
      }
    }
    return true;
  }

  void Record(const Line& line) {
    if (report_) report_ << PrintJsonLine(line) << "\n";
  }

  // A fresh play brought to the state by its way there; null (with a finding) when the play no
  // longer gets there.
  std::unique_ptr<Session> Reach(const State& state, const std::vector<Action>& prefix) {
    auto session = std::make_unique<Session>(settings_, ++plays_);
    if (!session->Boot()) {
      err_ << "tilecase: " << session->Error() << "\n";
      return nullptr;
    }
    const auto diverged = [&](const Action& at, const std::string& what) {
      AddFinding(
          "warning", state, at,
          {{"line", "the same moves from the start no longer reach this state (" + what + ")"}});
      return nullptr;
    };
    for (const Action& a : state.path) {
      if (const Session::Outcome o = session->Do(a); !o.done)
        return diverged(a, a.Name() + ": " + o.miss);
    }
    if (const std::string key = session->Look().key; key != state.key) {
      return diverged(state.path.empty() ? Action{} : state.path.back(), "they reach " + key);
    }
    for (const Action& a : prefix) {
      if (const Session::Outcome o = session->Do(a); !o.done)
        return diverged(a, a.Name() + ": " + o.miss);
      if (const std::string key = session->Look().key; key != state.key) {
        return diverged(a, "they reach " + key);
      }
    }
    logs_.Clear();
    return session;
  }

  // Adds a state on arrival: its controls and checks; the index, or -1 past the bound.
  int Arrive(Session& session, const Session::Screen& screen) {
    if (const auto it = byKey_.find(screen.key); it != byKey_.end()) return it->second;
    if (static_cast<int>(states_.size()) >= settings_.options.maxStates) {
      exhausted_ = false;
      return -1;
    }
    State s;
    s.index = static_cast<int>(states_.size());
    s.key = screen.key;
    s.path = session.Log();
    s.windows = screen.windows;
    s.topIgnoresBack = screen.topIgnoresBack;
    s.isQuit = screen.key == "quit";
    if (!s.isQuit) {
      AddTodo(s, session.Controls(), {});
      s.todo.push_back({{Action::Kind::Back, "", ""}, {}});
      if (screen.levelPlayable) s.todo.push_back({{Action::Kind::PlayLevel, "", ""}, {}});
    } else {
      s.explored = true;
    }
    if (!session.Settled()) {
      AddFinding("warning", s, s.path.empty() ? Action{Action::Kind::Back, "", ""} : s.path.back(),
                 {{"line", "the screen did not come to rest within " +
                               std::to_string(settings_.options.stepFrames) + " frames"}});
    }
    byKey_[s.key] = s.index;
    states_.push_back(std::move(s));
    State& added = states_.back();
    Record({{"state", added.index},
            {"key", added.key},
            {"path", PathJson(added.path)},
            {"controls", [&] {
               Line list = Line::array();
               for (const State::Todo& t : added.todo) list.push_back(t.action.Name());
               return list;
             }()}});
    if (!added.isQuit) CheckScreen(added);
    if (!settings_.options.pictures.empty()) Picture(session, added);
    queue_.push_back(added.index);
    return added.index;
  }

  static void AddTodo(State& s, const std::vector<Control>& controls,
                      const std::vector<Action>& prefix) {
    for (const Control& c : controls) {
      if (!s.known.insert(c.id).second) continue;
      s.todo.push_back({{Action::Kind::Tap, c.id, c.label}, prefix});
    }
  }

  void Picture(Session& session, const State& s) {
    std::string name;
    for (const Action& a : s.path) {
      std::string part =
          a.kind == Action::Kind::Tap ? a.control.substr(a.control.rfind('/') + 1) : a.Name();
      for (char& ch : part) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '#') ch = '_';
      }
      name += (name.empty() ? "" : "+") + part;
    }
    if (name.empty()) name = "start";
    // A long way keeps its last steps in the name (the report has it whole), within what a
    // file name may hold.
    if (name.size() > 180) name = "..." + name.substr(name.size() - 177);
    const fs::path file =
        settings_.options.pictures / (std::to_string(s.index) + "_" + name + ".png");
    if (!WriteScreenshot(session.Presenter(), file)) {
      err_ << "tilecase: cannot write the picture " << file.string() << "\n";
    }
  }

  void CheckScreen(const State& s) {
    for (const ScreenChecks::Problem& p : checks_.Check()) {
      const std::string where = p.owner + "/" + p.object;
      if (!reported_.insert(p.kind + "|" + where + "|" + p.detail + "|" + p.text).second) continue;
      Line detail = {{"owner", p.owner}, {"object", p.object}};
      if (!p.text.empty()) detail["text"] = p.text;
      detail["problem"] = p.detail;
      AddFinding(p.kind, s, std::nullopt, std::move(detail));
    }
  }

  void AddFinding(const std::string& kind, const State& s, std::optional<Action> action,
                  Line detail) {
    Line line = {{"finding", kind}, {"state", s.key}};
    if (action) line["after"] = action->Name();
    for (auto it = detail.begin(); it != detail.end(); ++it) line[it.key()] = it.value();
    line["path"] = PathJson(s.path);
    out_ << PrintJsonLine(line) << "\n";
    out_.flush();
    Record(line);
    std::string brief = s.key;
    if (kind == "silentControl") brief += ": " + detail.value("control", "");
    if (kind == "deadEnd") brief += ": " + detail.value("why", "");
    if (kind == "layout" || kind == "untranslated") {
      brief += ": " + detail.value("owner", "") + "/" + detail.value("object", "");
      if (detail.contains("text")) brief += " \"" + detail["text"].get<std::string>() + "\"";
      brief += ": " + detail.value("problem", "");
    }
    if (kind == "warning")
      brief += (action ? " after " + action->Name() : "") + ": " + detail.value("line", "");
    findings_[kind].push_back(brief);
  }

  void Warnings(Session& session, const State& s, const Action& action) {
    const std::set<std::string> ownCancels = session.TakeOwnCancels();
    for (const LogWatch::Entry& e : logs_.Take()) {
      const std::string text = PlainLine(e.text);
      if (ownCancels.count(text) || !warned_.insert(text).second) continue;
      AddFinding("warning", s, action, {{"line", text}});
    }
  }

  int Explore() {
    std::unique_ptr<Session> session = std::make_unique<Session>(settings_, ++plays_);
    if (!session->Boot()) {
      err_ << "tilecase: " << session->Error() << "\n";
      return 1;
    }
    checks_.englishPages = {"GameServices", "LocalPurchaseSheet", "LocalSocialDialog",
                            "LocalAdScreen"};
    checks_.Load(session->Engine(), DataDirs(), LocalizationWrapper::GetAppLocale());
    const int start = Arrive(*session, session->Look());
    if (start < 0) return 1;
    Warnings(*session, states_[start], {Action::Kind::Back, "", "start"});
    // The play that is on hand, and the state it is in.
    int at = start;
    Progress progress("explore", "actions", 0, err_, Progress::IsTerminal(err_));
    while (!queue_.empty()) {
      const int index = queue_.front();
      queue_.pop_front();
      while (states_[index].next < states_[index].todo.size()) {
        const State::Todo todo = states_[index].todo[states_[index].next++];
        // A play already in the state goes on from there when the control is on screen.
        const bool onHand =
            session && at == index &&
            (todo.action.kind != Action::Kind::Tap || session->FindControl(todo.action.control));
        if (!onHand) {
          session.reset();
          session = Reach(states_[index], todo.prefix);
          at = index;
          if (!session) continue;
        }
        Try(*session, index, todo);
        at = session ? CurrentIndex(*session) : -1;
        // Most taps open a window that the back key closes again: going back costs a few
        // frames where a replay from the start costs hundreds. The way there then holds the
        // detour, which replays the same.
        if (session && at >= 0 && at != index && states_[index].next < states_[index].todo.size()) {
          session->Do({Action::Kind::Back, "", ""});
          at = CurrentIndex(*session);
        }
        progress.Update(tried_, std::to_string(states_.size()) + " screens");
      }
      states_[index].explored = true;
    }
    return 0;
  }

  int CurrentIndex(Session& session) {
    const auto it = byKey_.find(session.Look().key);
    return it == byKey_.end() ? -1 : it->second;
  }

  void Try(Session& session, int index, const State::Todo& todo) {
    const std::string before = session.Signature();
    const std::string beforeKey = states_[index].key;
    logs_.Clear();
    const Session::Outcome o = session.Do(todo.action);
    if (!o.done) return;
    const Session::Screen screen = session.Look();
    Warnings(session, states_[index], todo.action);
    ++tried_;
    if (screen.key == beforeKey) {
      const std::string after = session.Signature();
      if (todo.action.kind == Action::Kind::Tap && !o.chosen && after == before && o.sounds == 0 &&
          o.events == 0) {
        Silent(states_[index], todo.action);
      }
      // Controls a tab or a toggle revealed are tried too, from here.
      std::vector<Action> prefix = todo.prefix;
      prefix.push_back(todo.action);
      AddTodo(states_[index], session.Controls(), prefix);
      states_[index].moves.push_back({todo.action, index});
      return;
    }
    const int to = Arrive(session, screen);
    states_[index].moves.push_back({todo.action, to});
    Record({{"move", states_[index].index}, {"action", todo.action.Name()}, {"to", to}});
  }

  void Silent(const State& s, const Action& action) {
    const std::string top = s.windows.empty() ? "" : s.windows.back();
    if (!reported_.insert("silent|" + top + "|" + action.control).second) return;
    AddFinding("silentControl", s, std::nullopt,
               {{"control", action.Name()},
                {"why", "the tap changed nothing, played no sound and sent no event"}});
  }

  std::vector<std::string> DataDirs() const {
    std::vector<std::string> dirs{settings_.options.dataDir.string()};
    if (!settings_.options.overlayDir.empty())
      dirs.push_back(settings_.options.overlayDir.string());
    return dirs;
  }

  // Whether a window is gone from the stack where it stood.
  static bool Left(const State& to, size_t depth, const std::string& window) {
    return to.windows.size() <= depth || to.windows[depth] != window;
  }

  // The way out of each state, once every state on hand has been tried.
  void Judge() {
    for (const State& s : states_) {
      if (s.isQuit || !s.explored) continue;
      bool elsewhere = false;
      bool unknown = false;
      for (const State::Move& m : s.moves) {
        elsewhere = elsewhere || m.to != s.index;
        unknown = unknown || m.to < 0;
      }
      if (!elsewhere) {
        AddFinding("deadEnd", s, std::nullopt,
                   {{"why", "no control and not the back key leads anywhere else"}});
        continue;
      }
      if (!s.topIgnoresBack || s.windows.empty()) continue;
      // A window the back key may not close must have a button that leaves it.
      const size_t depth = s.windows.size() - 1;
      const std::string& window = s.windows.back();
      std::vector<int> frontier;
      for (const State::Move& m : s.moves) {
        if (m.action.kind == Action::Kind::Tap && m.to != s.index) frontier.push_back(m.to);
      }
      std::set<int> seen;
      bool leaves = false;
      while (!frontier.empty() && !leaves) {
        const int i = frontier.back();
        frontier.pop_back();
        if (i < 0) {
          unknown = true;
          continue;
        }
        if (!seen.insert(i).second) continue;
        const State& t = states_[static_cast<size_t>(i)];
        if (t.isQuit || Left(t, depth, window)) {
          leaves = true;
          break;
        }
        if (!t.explored) unknown = true;
        for (const State::Move& m : t.moves) frontier.push_back(m.to);
      }
      if (!leaves && !unknown) {
        AddFinding("deadEnd", s, std::nullopt,
                   {{"why", window + " ignores the back key and no button leads out of it"}});
      }
    }
  }

  int Summarize(double seconds) {
    const auto list = [&](const char* kind) {
      Line out = Line::array();
      for (const std::string& b : findings_[kind]) out.push_back(b);
      return out;
    };
    Line summary = {{"states", static_cast<int64_t>(states_.size())},
                    {"controls", tried_},
                    {"exhausted", exhausted_},
                    {"deadEnds", list("deadEnd")},
                    {"silentControls", list("silentControl")},
                    {"layout", list("layout")},
                    {"untranslated", list("untranslated")},
                    {"warnings", list("warning")}};
    out_ << PrintJsonLine(summary) << "\n";
    out_.flush();
    Line timed = summary;
    timed["plays"] = plays_;
    timed["seconds"] = seconds;
    Record(timed);
    size_t total = 0;
    for (const auto& [kind, items] : findings_) total += items.size();
    return total == 0 ? 0 : 1;
  }

  const Settings& settings_;
  std::ostream& out_;
  std::ostream& err_;
  std::ofstream report_;
  LogWatch logs_;
  ScreenChecks checks_;
  std::vector<State> states_;
  std::map<std::string, int> byKey_;
  std::deque<int> queue_;
  std::map<std::string, std::vector<std::string>> findings_;
  std::set<std::string> reported_;
  std::set<std::string> warned_;
  bool exhausted_ = true;
  int64_t tried_ = 0;
  int plays_ = 0;
};

bool ReadOverlay(const fs::path& dir, std::map<std::string, std::string>& out, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = dir.string() + " is not a folder";
    return false;
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out[fs::relative(entry.path(), dir).generic_string()] = text.str();
  }
  return !ec;
}

}  // namespace

int RunExplore(const ExploreOptions& options, std::ostream& out, std::ostream& err) {
  Settings settings;
  settings.options = options;
  settings.services.language = options.language;
  if (!options.profileDir.empty()) {
    std::error_code ec;
    if (!fs::is_directory(options.profileDir, ec)) {
      err << "tilecase: no profile folder at " << options.profileDir.string() << "\n";
      return 1;
    }
  }
  std::string error;
  if (!options.overlayDir.empty() && !ReadOverlay(options.overlayDir, settings.overlay, error)) {
    err << "tilecase: " << error << "\n";
    return 1;
  }
  // The game as it ships: the development build's cheats stay out of the player's way.
  platform::BuildFlags::OverrideDebugBuild(false);
  Walk walk(settings, out, err);
  const int code = walk.Run();
  platform::BuildFlags::OverrideDebugBuild(std::nullopt);
  return code;
}

void RegisterExploreCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  auto o = std::make_shared<ExploreOptions>();
  o->dataDir = dataDir;
  auto language = std::make_shared<std::string>();
  CLI::App& cmd = cli.AddCommand(
      "explore",
      "play the game through real taps and the back key, screen by screen, and report dead "
      "ends, controls that do nothing, texts out of place or left in English, and warnings",
      [o, language, &cli] {
        ExploreOptions options = *o;
        if (!language->empty()) options.language = platform::ParseSystemLanguage(*language);
        return RunExplore(options, cli.Out(), cli.Err());
      });
  cmd.add_option("--profile", o->profileDir,
                 "start from a copy of this profile folder (it is never changed; default: a "
                 "fresh profile)")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory);
  AddLanguageOption(cmd, *language);
  AddScreenOptions(cmd);
  cmd.add_option("--max-states", o->maxStates, "tell at most N screen states apart (default 200)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  cmd.add_option("--seed", o->seed, "the random seed of every play (default 1)")
      ->type_name("S")
      ->check(CommandLine::WholeNumber());
  cmd.add_option("--step-frames", o->stepFrames,
                 "at most F frames for the game to come to rest after a tap (default 2400)")
      ->type_name("F")
      ->check(CLI::PositiveNumber);
  cmd.add_option("--report", o->report, "write every state, move and finding to FILE as JSON lines")
      ->type_name("FILE");
  cmd.add_option("--pictures", o->pictures,
                 "write a picture of each state into DIR, named by the way there")
      ->type_name("DIR");
}

}  // namespace tc
