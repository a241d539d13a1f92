#include "app/WindowCommands.h"

#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "app/AppComponents.h"
#include "app/HeadlessBoot.h"
#include "app/JsonLine.h"
#include "app/Placement.h"
#include "app/RunContext.h"
#include "app/ScreenChecks.h"
#include "app/ServiceRuns.h"
#include "app/ShowLevelChapter.h"
#include "app/ShowSocial.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/story/DialogTap.h"
#include "platform/ads/LocalAdScreen.h"
#include "platform/engine/Archive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/present/Canvas.h"
#include "platform/present/Screen.h"
#include "platform/present/Presenter.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "platform/services/GameServices.h"
#include "platform/social/LocalSocialDialog.h"
#include "runtime/LevelStateEvents.h"
#include "runtime/Ticks.h"
#include "app/ServiceOptions.h"
#include "services/AvatarLoading.h"
#include "services/IAPHandler.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/WindowContexts.h"
#include "ui/WindowsManager.h"

namespace tc {

namespace {

using platform::Json;
using Line = nlohmann::ordered_json;

constexpr long kStartFrames = 3600;
constexpr long kOpenFrames = 120;
constexpr float kFrame = 1.f / 60.f;
// The smallest text and tap area of the one window look, in design pixels.
constexpr float kMinTextSize = 18.f;
constexpr float kMinCaptionSize = 16.f;
constexpr float kMinTapSide = 64.f;

// A failure of the command line itself: exit code 2.
struct UsageError {
  std::string message;
};

// A tap that no point of its object takes: exit code 1, with the JSON line that says why.
struct TapFailure {
  Line line;
};


std::string PathBelow(const platform::GameObject& object, const platform::GameObject& root) {
  std::string path;
  for (const platform::GameObject* o = &object; o && o != &root; o = o->Parent()) {
    path = path.empty() ? o->Name() : o->Name() + "/" + path;
  }
  return path;
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Where a window is pictured: over the main menu (a level window then loads its chapter), over
// a level in play, or over a chapter's map.
struct ShowPlace {
  std::filesystem::path level;
  std::optional<std::pair<CaseId, int>> map;
  // Frames between the window's opening and its picture, in place of --frames.
  std::optional<long> frames;
};

// One game started as the player would find it (the main menu, a level in play or a chapter's
// map), then one window opened in it by its name.
class ShowRun {
 public:
  ShowRun(const std::filesystem::path& dataDir, const ShowPlace& place)
      : random_(1), previousRandom_(platform::Random::SetCurrent(&random_)),
        previousTime_(IServerTimeSource::SetCurrent(&serverTime_)),
        engine_(dataDir),
        presenter_(engine_, nullptr),
        level_(place.level),
        map_(place.map) {}
  ~ShowRun() {
    session_.reset();
    IServerTimeSource::SetCurrent(previousTime_);
    platform::Random::SetCurrent(previousRandom_);
  }
  ShowRun(const ShowRun&) = delete;
  ShowRun& operator=(const ShowRun&) = delete;

  bool InLevel() const { return !level_.empty(); }
  bool OnMap() const { return map_.has_value(); }
  void Frames(long n) {
    for (long i = 0; i < n; ++i) engine_.Frame(kFrame);
  }

  // False with `error` set when the game does not get there.
  bool Start(std::string& error) {
    if (InLevel()) {
      LevelSession::Options options;
      options.levelFile = level_;
      // The publishing service with its player-data bridge, and the ads, as the game has them
      // around a level.
      options.extraComponents = {"NimbrelGDPRController", "NimbrelSDKController",
                                 "NimbrelConsumabledDescProvider", "AdMediationController",
                                 "AdManager", "RewardedAdhandler", "NimbrelAdController"};
      session_ = std::make_unique<LevelSession>(options);
      if (!session_->Load(error)) return false;
      session_->Start();
      for (long i = 0; i < kStartFrames; ++i) {
        SyncLevelState state;
        if (EventManager::SyncBroadcast(state).active) return true;
        engine_.Frame(kFrame);
      }
      error = "the level did not start";
      return false;
    }
    const MainMenuWatch menu;
    std::optional<ChapterMapEntry> map;
    if (map_) map.emplace(map_->first, map_->second);
    if (!platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      error = "the application scene cannot be loaded";
      return false;
    }
    if (map) {
      for (long i = 0; i < 6 * kStartFrames; ++i) {
        engine_.Frame(kFrame);
        // A new player's map opens with the chapter's story: read on through it.
        TapCurrentDialog(engine_);
        if (map->Step()) return true;
      }
      error = "the map of " + ToString(map_->first) + " chapter " + std::to_string(map_->second) +
              " did not open";
      return false;
    }
    for (long i = 0; i < kStartFrames && !menu.Open(); ++i) engine_.Frame(kFrame);
    if (!menu.Open()) error = "the main menu did not open";
    return menu.Open();
  }

  WindowsManager* Manager() const {
    return platform::FindObjectOfType<WindowsManager>();
  }

  // A press and a release where the object is drawn and the hit test gives it, or why none
  // reaches it (nothing is sent then).
  platform::TapPoint Tap(const platform::GameObject* objectOrNull) {
    return platform::TapDriver(engine_, kFrame).Tap(objectOrNull);
  }

  void Back() { platform::TapDriver(engine_, kFrame).Back(); }

  bool Screenshot(const std::filesystem::path& path) {
    auto renderer = platform::SdlRenderer::Offscreen(platform::Screen::outputWidth,
                                                     platform::Screen::outputHeight);
    if (!renderer) return false;
    presenter_.SetRenderer(renderer.get());
    presenter_.DrawNow();
    presenter_.SetRenderer(nullptr);
    return renderer->SavePng(path.string());
  }

 private:
  platform::Random random_;
  platform::Random* previousRandom_;
  NimbrelServerTimeSource serverTime_;
  IServerTimeSource* previousTime_;
  platform::Engine engine_;
  platform::Presenter presenter_;
  std::filesystem::path level_;
  std::optional<std::pair<CaseId, int>> map_;
  std::unique_ptr<LevelSession> session_;
};

// Taps the object found for `path`; throws when the player could not tap it.
void TapOrFail(ShowRun& run, const platform::GameObject* objectOrNull, const std::string& path,
               Line line) {
  const platform::TapPoint tapped = run.Tap(objectOrNull);
  if (tapped) return;
  line["tap"] = path;
  line["tapped"] = false;
  line["miss"] = std::string(platform::ToString(tapped.miss));
  line["reason"] = tapped.Reason();
  throw TapFailure{std::move(line)};
}

bool InsideSafeArea(const platform::ScreenRect& r) {
  // A tap catcher over the whole screen may reach into the bands.
  if (r.w >= static_cast<float>(platform::Screen::width) - 1.f &&
      r.h >= static_cast<float>(platform::Screen::height) - 1.f) {
    return true;
  }
  const platform::ScreenArea safe = platform::Screen::SafeArea();
  constexpr float kSlack = 1.f;  // rounding of the layout
  return r.x >= safe.x - kSlack && r.y >= safe.y - kSlack && r.x + r.w <= safe.x + safe.width + kSlack &&
         r.y + r.h <= safe.y + safe.height + kSlack;
}

// What a picture shows of the window, and what breaks the one window look.
void Describe(platform::GameObject& root, Line& texts, Line& buttons, Line& problems) {
  platform::CanvasLayout::Update();
  for (platform::Text* text : root.GetComponentsInChildren<platform::Text>()) {
    if (!text->IsActiveAndEnabled() || text->GetText().empty()) continue;
    const std::string path = PathBelow(text->GetGameObject(), root);
    texts.push_back(text->GetText());
    const float minimum = EndsWith(text->GetGameObject().Name(), "Caption") ? kMinCaptionSize
                                                                             : kMinTextSize;
    if (text->fontSize < minimum) {
      problems.push_back(path + ": text of " + std::to_string(text->fontSize) + " under " +
                         std::to_string(minimum));
    }
  }
  // Texts past their rectangles, texts and buttons over each other or off the screen.
  for (std::string& p : PlacementProblems(root)) problems.push_back(std::move(p));
  for (platform::Selectable* s : root.GetComponentsInChildren<platform::Selectable>()) {
    if (!s->GetGameObject().ActiveInHierarchy()) continue;
    const std::string path = PathBelow(s->GetGameObject(), root);
    buttons.push_back({{"path", path}, {"interactable", s->IsInteractable()}});
    if (const auto* rect = s->GetComponent<platform::RectTransform>()) {
      const platform::Vector2 size = rect->Size();
      if (size.x < kMinTapSide || size.y < kMinTapSide) {
        problems.push_back(path + ": tap area under 64 x 64");
      }
      // A list's rows scroll in and out; everything else must stay clear of notches and bands.
      if (!s->GetGameObject().GetComponentInParent<platform::ScrollRect>(true) &&
          !InsideSafeArea(rect->WorldRect())) {
        problems.push_back(path + ": outside the screen's safe area");
      }
    }
  }
}

// Pictures downloaded for the window's rows and avatars (the default busts are not counted).
int64_t PhotosShown(platform::GameObject& root) {
  int64_t photos = 0;
  for (const AvatarLoader* loader : root.GetComponentsInChildren<AvatarLoader>()) {
    if (loader->GetGameObject().ActiveInHierarchy() && loader->ShowsPhoto()) ++photos;
  }
  return photos;
}

WindowID ParseWindowName(const std::string& name) {
  const std::optional<WindowID> id = EnumUtils::TryParse<WindowID>(name);
  if (!id || *id == WindowID::None) {
    throw UsageError{"unknown window '" + name + "' (see --list-windows)"};
  }
  return *id;
}

// "Coins=500" as a type and a balance; a usage error otherwise.
std::pair<ConsumableType, int32_t> ParseGrant(const std::string& text) {
  const size_t eq = text.find('=');
  const std::optional<ConsumableType> type =
      eq == std::string::npos ? std::nullopt : EnumUtils::TryParse<ConsumableType>(text.substr(0, eq));
  int32_t count = -1;
  if (eq != std::string::npos) {
    const std::string digits = text.substr(eq + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (ec != std::errc() || end != digits.data() + digits.size()) count = -1;
  }
  if (!type || *type == ConsumableType::None || count < 0) {
    throw UsageError{"--grant wants TYPE=N with a consumable name and a whole number, not '" + text + "'"};
  }
  return {*type, count};
}

int32_t Balance(ConsumableType type) {
  SyncConsumable held(type);
  return EventManager::SyncBroadcast(held).count;
}

// Sets each balance through the player-data bridge and waits for the service to take it.
void Grant(ShowRun& run, const std::vector<std::pair<ConsumableType, int32_t>>& grants) {
  const TransactionInfo info(PlayerDataUpdateReason::None, PlayerDataUpdateLocation::Cheat);
  for (const auto& [type, count] : grants) {
    const int32_t delta = count - Balance(type);
    if (delta > 0) EventManager::Broadcast(EvAddConsumable{delta, 0, type, info});
    if (delta < 0) {
      EvSpendConsumable spend;
      spend.type = type;
      spend.count = -delta;
      spend.info = info;
      EventManager::Broadcast(std::move(spend));
    }
  }
  for (long i = 0; i < kStartFrames; ++i) {
    bool done = true;
    for (const auto& [type, count] : grants) done = done && Balance(type) == count;
    if (done) return;
    run.Frames(1);
  }
  throw UsageError{"the service did not take the --grant balances"};
}

// The store opens when a game starts; a picture of a shop needs its products.
void OpenStore(ShowRun& run) {
  IAPHandler* handler = platform::FindObjectOfType<IAPHandler>();
  if (!handler || handler->IsInitialized()) return;
  handler->Initialize();
  for (long i = 0; i < kStartFrames && !handler->IsInitialized(); ++i) run.Frames(1);
}

// A window is playing its open or close animation.
bool WindowsMoving(const WindowsManager* manager) {
  if (!manager) return false;
  if (manager->LiveCount() != manager->StackedCount()) return true;
  for (const Window* w : manager->Stacked()) {
    if (!w->Opened()) return true;
  }
  return false;
}

// Frames until the service and the store have answered what the taps asked, an ad they
// started has played, and the windows they opened or closed have come to rest.
void Settle(ShowRun& run) {
  IAPHandler* handler = platform::FindObjectOfType<IAPHandler>();
  // A window that closes may open the next one a frame after it has gone.
  constexpr long kQuietFrames = 3;
  long quiet = 0;
  for (long i = 0; i < kStartFrames && quiet < kQuietFrames; ++i) {
    const bool busy = platform::Nimbrel::Instance().PendingReplies() > 0 ||
                      (handler && handler->PurchaseInProgress()) || WindowsMoving(run.Manager()) ||
                      platform::FindObjectOfType<platform::LocalAdScreen>() != nullptr;
    quiet = busy ? 0 : quiet + 1;
    run.Frames(1);
  }
}

// What the store answered while the run lasted, as the JSON line lists it.
class PurchaseLog {
 public:
  PurchaseLog() {
    EventManager::Subscribe<EvIapPurchased>(this, this, [this](const EvIapPurchased& e) {
      list_.push_back({{"sku", e.productId}, {"result", "purchased"}});
    });
    EventManager::Subscribe<EvIapFailed>(this, this, [this](const EvIapFailed& e) {
      list_.push_back({{"sku", e.productId}, {"result", e.error}});
    });
  }
  ~PurchaseLog() {
    EventManager::Unsubscribe<EvIapPurchased>(this, this);
    EventManager::Unsubscribe<EvIapFailed>(this, this);
  }
  PurchaseLog(const PurchaseLog&) = delete;
  PurchaseLog& operator=(const PurchaseLog&) = delete;

  const Line& List() const { return list_; }

 private:
  Line list_ = Line::array();
};

std::vector<std::pair<ConsumableType, int32_t>> ParseGrants(const WindowShowOptions& options) {
  std::vector<std::pair<ConsumableType, int32_t>> grants;
  for (const std::string& g : options.grants) grants.push_back(ParseGrant(g));
  return grants;
}

// A level played on its own keeps its balances in the game, away from the service; a game
// started from the menu keeps them in the service.
void AddBalances(Line& line, const PurchaseLog& purchases, platform::NimbrelLocalService& service,
                 bool inLevel) {
  Line balances = Line::object();
  if (inLevel) {
    for (const auto& entry : kConsumableTypeNames) {
      if (entry.value != ConsumableType::None) balances[std::string(entry.name)] = Balance(entry.value);
    }
  } else {
    for (const auto& [balanceName, amount] : ServiceBalances(service.Store())) balances[balanceName] = amount;
  }
  line["balances"] = balances;
  line["purchases"] = purchases.List();
}

Line StackOf(WindowsManager* manager) {
  Line stack = Line::array();
  if (manager) {
    for (Window* w : manager->Stacked()) stack.push_back(ToString(w->id));
  }
  return stack;
}

// "Windows/NAME/PATH" is PATH in the open window NAME; any other path starts at a scene's root.
platform::GameObject* FindInLevel(WindowsManager* manager, const std::string& path) {
  constexpr std::string_view kWindows = "Windows/";
  if (path.rfind(kWindows, 0) != 0) return platform::GameObject::Find(path);
  const std::string rest = path.substr(kWindows.size());
  const std::string name = rest.substr(0, rest.find('/'));
  const std::string below = name.size() < rest.size() ? rest.substr(name.size() + 1) : "";
  for (Window* w : manager ? manager->Stacked() : std::vector<Window*>{}) {
    if (ToString(w->id) != name) continue;
    if (below.empty()) return &w->GetGameObject();
    platform::Transform* found = w->GetTransform().Find(below);
    return found ? &found->GetGameObject() : nullptr;
  }
  return nullptr;
}

// A level in play tapped by paths from its scenes' roots ("GameHUD/Bottom/PowerUps/Hint", then
// "Windows/BuyPowerUp/Panel/Buy" in the window that tap opened); the exit code.
int TapLevel(const WindowShowOptions& options, std::ostream& out,
             platform::NimbrelLocalService& service, const std::filesystem::path& dataDir) {
  const auto grants = ParseGrants(options);
  ShowRun run(dataDir, ShowPlace{options.level, std::nullopt, std::nullopt});
  std::string error;
  if (!run.Start(error)) throw UsageError{error};
  OpenStore(run);
  if (!grants.empty()) Grant(run, grants);
  const PurchaseLog purchases;
  for (const std::string& path : options.taps) {
    TapOrFail(run, FindInLevel(run.Manager(), path), path,
              {{"level", options.level.string()}, {"stack", StackOf(run.Manager())}});
    Settle(run);
  }
  if (options.back) run.Back();
  run.Frames(options.frames);
  Line line = {{"level", options.level.string()},
               {"taps", static_cast<int64_t>(options.taps.size())},
               {"stack", StackOf(run.Manager())}};
  AddBalances(line, purchases, service, true);
  int code = 0;
  if (!options.screenshot.empty() && !run.Screenshot(options.screenshot)) code = 1;
  out << PrintJsonLine(line) << "\n";
  return code;
}

// Opens one window and prints its line; the exit code.
int ShowOne(WindowID id, const std::string& contextText, const WindowShowOptions& options,
            const ShowPlace& place, const std::filesystem::path& screenshot,
            const std::filesystem::path& dataDir, std::ostream& out, bool strict,
            platform::NimbrelLocalService& service) {
  const auto grants = ParseGrants(options);
  const std::string name(ToString(id));
  Json context;
  if (!contextText.empty()) {
    std::string why;
    if (!platform::TryParseJson(contextText, "--context for " + name, context, why)) {
      throw UsageError{why};
    }
  }
  ShowRun run(dataDir, place);
  std::string error;
  if (!run.Start(error)) throw UsageError{error};
  WindowsManager* manager = run.Manager();
  if (!manager || !manager->FindTemplate(id)) throw UsageError{"window " + name + " has no template"};
  OpenStore(run);
  if (!grants.empty()) Grant(run, grants);
  const char* levelField = LevelFieldOfWindowContext(*manager, id);
  if (levelField && run.InLevel()) {
    // Over a level in play the window is about that level, unless the context names another.
    if (!context.is_object()) context = Json::object();
    if (!context.contains(levelField)) {
      SyncCurrentLevel current;
      EventManager::SyncBroadcast(current);
      context[levelField] = {{"caseId", static_cast<int32_t>(current.levelId.caseId)},
                             {"index", current.levelId.index}};
    }
  } else if (levelField && !run.OnMap()) {
    int32_t firstLevel = 0;
    if (!LoadChapterForLevelWindow(context, levelField, firstLevel, error)) throw UsageError{error};
    run.Frames(1);
    NumberLoadedChapter(firstLevel);
  }
  const bool friends = !run.InLevel() && ShowsFriends(id);
  if (friends && !ConnectForPicture([&run] { run.Frames(1); }, error)) throw UsageError{error};
  const PurchaseLog purchases;
  SyncOpenWindow request;
  request.id = id;
  Window* window = EventManager::SyncBroadcast(request).window;
  Line line = {{"window", name}, {"opened", false}};
  if (!window) {
    line["stack"] = Line::array();
    out << PrintJsonLine(line) << "\n";
    return 1;
  }
  const platform::WeakRef<Window> ref(window);
  const std::string className = WindowContexts::ClassOf(*window);
  if (!context.is_null()) {
    const WindowContexts::Entry* entry = WindowContexts::FindFor(*window);
    if (!entry) throw UsageError{"window " + name + " (" + className + ") takes no context"};
    if (!entry->init(*window, context, error)) {
      throw UsageError{"bad context for " + name + ": " + error};
    }
  }
  long frames = 0;
  for (; frames < kOpenFrames && ref.Get() && !ref.Get()->Opened(); ++frames) run.Frames(1);
  const bool opened = ref.Get() && ref.Get()->Opened();
  // The start-up sign-in's account chooser would cover the window in the picture.
  for (long wait = 0; wait < kOpenFrames && platform::GameServices::Instance().ChooserShown(); ++wait) {
    run.Frames(1);
  }
  for (const std::string& path : options.taps) {
    Window* w = ref.Get();
    platform::Transform* target = w ? w->GetTransform().Find(path) : nullptr;
    TapOrFail(run, target ? &target->GetGameObject() : nullptr, path,
              {{"window", name}, {"opened", opened}, {"stack", StackOf(manager)}});
    Settle(run);
  }
  if (options.back) run.Back();
  run.Frames(place.frames.value_or(options.frames));
  if (friends || AnyAvatarWaiting()) WaitForAvatars([&run] { run.Frames(1); });
  line["opened"] = opened;
  line["frames"] = frames;
  line["stack"] = StackOf(manager);
  Line texts = Line::array();
  Line buttons = Line::array();
  Line problems = Line::array();
  if (!opened) problems.push_back("not opened within " + std::to_string(kOpenFrames) + " frames");
  if (Window* w = ref.Get()) Describe(w->GetGameObject(), texts, buttons, problems);
  line["texts"] = texts;
  line["buttons"] = buttons;
  line["problems"] = problems;
  if (!grants.empty()) AddBalances(line, purchases, service, run.InLevel());
  if (Window* w = ref.Get(); w && (friends || !w->GetGameObject().GetComponentsInChildren<AvatarLoader>().empty())) {
    line["photos"] = PhotosShown(w->GetGameObject());
  }
  // The social network's own page over the game (a tap that asked friends), unanswered.
  if (const auto* page = platform::FindObjectOfType<platform::LocalSocialDialog>()) {
    Line pageTexts = Line::array();
    for (platform::Text* text : page->GetGameObject().GetComponentsInChildren<platform::Text>()) {
      if (text->IsActiveAndEnabled() && !text->GetText().empty()) pageTexts.push_back(text->GetText());
    }
    line["socialDialog"] = pageTexts;
  }
  int code = 0;
  if (!screenshot.empty() && !run.Screenshot(screenshot)) code = 1;
  if (friends) DisconnectAfterPicture([&run] { run.Frames(1); });
  out << PrintJsonLine(line) << "\n";
  if (strict && !problems.empty()) code = 1;
  return code;
}

// Where samples.json pictures a window: "level" (a level file under the data folder, played)
// or "map" ({"case": "TUT", "chapter": 0}); over the main menu without either. "frames" lets
// the window play its first moments (stars lighting) before the picture.
ShowPlace SamplePlace(const Json& sample, const std::filesystem::path& dataDir, const std::string& name) {
  ShowPlace place;
  if (sample.contains("level") && sample["level"].is_string()) {
    place.level = dataDir / sample["level"].get<std::string>();
  }
  if (sample.contains("map")) {
    const Json& map = sample["map"];
    const auto caseId = map.is_object() && map.contains("case") && map["case"].is_string()
                            ? EnumUtils::TryParse<CaseId>(map["case"].get<std::string>())
                            : std::nullopt;
    if (!caseId || !map.contains("chapter") || !map["chapter"].is_number_integer()) {
      throw UsageError{"windows/samples.json: the map of " + name +
                       " wants {\"case\": a case name, \"chapter\": its index}"};
    }
    place.map.emplace(*caseId, map["chapter"].get<int>());
  }
  if (sample.contains("frames") && sample["frames"].is_number_integer()) {
    place.frames = sample["frames"].get<long>();
  }
  return place;
}

// The pictures' samples: where each window stands and with what context.
Json ReadSamples(const std::filesystem::path& dataDir) {
  Json samples = Json::object();
  platform::Engine engine(dataDir);
  std::string error;
  if (const auto text = engine.ReadData("windows/samples.json", &error)) {
    std::string why;
    if (!platform::TryParseJson(*text, "windows/samples.json", samples, why)) throw UsageError{why};
    if (!samples.is_object()) throw UsageError{"windows/samples.json is not a JSON object"};
  }
  return samples;
}

// The catalogue of window templates, as the window manager reads it.
struct Catalog {
  std::vector<std::pair<WindowID, std::string>> templates;  // id, template path
  std::vector<std::pair<std::string, std::string>> classes;  // template path, class
  std::vector<std::string> contexts;  // what each takes, empty when it takes none
};

Catalog ReadCatalog(const std::filesystem::path& dataDir) {
  platform::Engine engine(dataDir);
  WindowsManager* manager =
      platform::GameObject::Create("Windows")->AddComponent<WindowsManager>();
  manager->LoadCatalog(WindowsManager::kCatalog);
  Catalog catalog;
  for (const auto& ref : manager->windows) {
    const auto data = ref.Get();
    if (!data || data->Roots().empty()) continue;
    for (const auto& component : data->Roots().front().components) {
      const auto it = component.settings.find("id");
      int32_t windowId = 0;
      if (it == component.settings.end() || !platform::ToNumber(*it, windowId).empty()) continue;
      catalog.templates.emplace_back(static_cast<WindowID>(windowId), ref.Path());
      catalog.classes.emplace_back(ref.Path(), component.type->Name());
      // The window's own class, else a component beside it that takes the context.
      const WindowContexts::Entry* context = WindowContexts::Find(component.type->Name());
      for (const auto& beside : data->Roots().front().components) {
        if (!context) context = WindowContexts::Find(beside.type->Name());
      }
      catalog.contexts.push_back(context ? context->contextName : std::string());
      break;
    }
  }
  return catalog;
}

}  // namespace

int WindowCommands::ListWindows(const std::filesystem::path& dataDir, std::ostream& out,
                                std::ostream&) {
  RegisterAppComponents();
  const Catalog catalog = ReadCatalog(dataDir);
  for (const auto& entry : kWindowIDNames) {
    if (entry.value == WindowID::None) continue;
    Line line = {{"id", static_cast<int32_t>(entry.value)},
                 {"name", entry.name},
                 {"template", nullptr},
                 {"class", nullptr},
                 {"context", nullptr}};
    for (size_t i = 0; i < catalog.templates.size(); ++i) {
      if (catalog.templates[i].first != entry.value) continue;
      const std::string& className = catalog.classes[i].second;
      line["template"] = "templates/" + catalog.templates[i].second + ".json";
      line["class"] = className;
      if (!catalog.contexts[i].empty()) line["context"] = catalog.contexts[i];
      break;
    }
    out << PrintJsonLine(line) << "\n";
  }
  return 0;
}

int WindowCommands::Show(const WindowShowOptions& options, const std::filesystem::path& dataDir,
                         std::ostream& out, std::ostream& err) {
  RegisterAppComponents();
  // A throwaway profile in memory, with the store and ads stand-ins.
  RunContext context({}, dataDir, std::nullopt, std::nullopt, options.services);
  if (!context.Error().empty()) {
    err << "tilecase: " << context.Error() << '\n';
    return 1;
  }
  // A picture shows the social network's dialog page as a person meets it, still unanswered.
  context.Social().SetPersonAnswers(true);
  try {
    if (options.show.empty()) return TapLevel(options, out, context.Service(), dataDir);
    if (options.screenshot.empty()) throw UsageError{"--show needs --screenshot"};
    const Json samples = ReadSamples(dataDir);
    if (options.show != "all") {
      // One window stands where its sample stands, in the state the game reaches there; a
      // level or context given on the command line takes the sample's place.
      const WindowID id = ParseWindowName(options.show);
      std::string sample = options.context;
      ShowPlace place{options.level, std::nullopt, std::nullopt};
      if (const auto it = samples.find(std::string(ToString(id))); it != samples.end()) {
        if (sample.empty() && it->contains("context")) sample = (*it)["context"].dump();
        if (options.level.empty()) place = SamplePlace(*it, dataDir, std::string(ToString(id)));
        if (options.frames > 0) place.frames.reset();
      }
      return ShowOne(id, sample, options, place, options.screenshot, dataDir, out, false,
                     context.Service());
    }
    std::error_code ec;
    std::filesystem::create_directories(options.screenshot, ec);
    int code = 0;
    for (const auto& [id, path] : ReadCatalog(dataDir).templates) {
      const std::string name(ToString(id));
      std::string sample;
      ShowPlace place{options.level, std::nullopt, std::nullopt};
      if (const auto it = samples.find(name); it != samples.end()) {
        if (it->contains("context")) sample = (*it)["context"].dump();
        place = SamplePlace(*it, dataDir, name);
      }
      const int one = ShowOne(id, sample, options, place, options.screenshot / (name + ".png"),
                              dataDir, out, true, context.Service());
      if (one != 0) code = one;
    }
    return code;
  } catch (const UsageError& e) {
    err << "tilecase: " << e.message << "\n";
    return 2;
  } catch (const TapFailure& e) {
    const std::string where = e.line.contains("window") ? " of window " + e.line["window"].get<std::string>() : "";
    err << "tilecase: " << e.line["tap"].get<std::string>() << where << " cannot be tapped: "
        << e.line["reason"].get<std::string>() << "\n";
    out << PrintJsonLine(e.line) << "\n";
    return 1;
  }
}

}  // namespace tc
