#include "gameplay/level/LevelCommands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

#include "gameplay/level/LevelComponents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/PowerUpScript.h"
#include "platform/engine/Time.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/TimeSource.h"
#include "platform/engine/Archive.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/TapDriver.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Ticks.h"
#include "services/Localization.h"
#include "ui/Window.h"
#include "ui/WindowsManager.h"

namespace tc {

namespace {

using LevelArgs = LevelCommands::Args;

// The seeded random source and in-memory preferences of one run.
class RunContext {
 public:
  explicit RunContext(uint64_t seed) : random_(seed), previous_(platform::Random::SetCurrent(&random_)) {
    RegisterLevelComponents();
  }
  ~RunContext() { platform::Random::SetCurrent(previous_); }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

 private:
  platform::ScopedMemoryPreferences prefs_;
  platform::Random random_;
  platform::Random* previous_;
};

// No SDK controller runs beside a lone level: the HUD's texts are asked for in the player's
// language as it would ask for them, once the engine can read them.
void RequestPlayerTexts() {
  platform::Nimbrel::Instance().RequestLocalization(LocalizationWrapper::GetPlayerAppLocale(), true);
}

LevelSession::Options SessionOptions(const LevelArgs& args, bool skip) {
  LevelSession::Options options;
  options.levelFile = args.level;
  options.skipChoreographies = skip;
  options.autoplay = args.autoplay;
  options.matchInterval = args.matchInterval;
  options.extraComponents = args.extraComponents;
  return options;
}

bool SavePicture(platform::Presenter& presenter, const std::filesystem::path& path) {
  auto renderer = platform::SdlRenderer::Offscreen(platform::Screen::outputWidth,
                                                   platform::Screen::outputHeight);
  if (!renderer) return false;
  presenter.SetRenderer(renderer.get());
  presenter.DrawNow();
  presenter.SetRenderer(nullptr);
  return renderer->SavePng(path.string());
}

// Without a picture every animation is skipped and the run lasts until the level's result.
// With one, the level plays at its real pace for the frames asked (five seconds unless told)
// and the last frame is the picture.
int PlayHeadless(const LevelArgs& args, const std::filesystem::path& dataDir, std::ostream& out,
                 std::ostream& err) {
  RunContext context(args.seed);
  const bool picture = !args.screenshot.empty();
  const long frames = args.frames.value_or(picture ? 300 : 200000);
  platform::Engine engine(dataDir);
  RequestPlayerTexts();
  platform::Presenter presenter(engine, nullptr);
  LevelSession session(SessionOptions(args, !picture));
  std::optional<PowerUpScript> powerUps;
  if (!args.powerUps.empty()) powerUps.emplace(args.powerUps);
  std::string error;
  if (!session.Load(error)) {
    err << "tilecase: " << error << "\n";
    return 1;
  }
  session.Start();
  for (long frame = 0; frame < frames && !(session.FirstResult() && !picture) &&
                      session.DealError().empty();
       ++frame) {
    engine.Frame(1.f / 60.f);
  }
  if (!session.DealError().empty()) {
    err << "tilecase: " << args.level.string() << ": the level cannot be dealt: "
        << session.DealError() << "\n";
    return 1;
  }
  int code = 0;
  if (picture && !SavePicture(presenter, args.screenshot)) {
    err << "tilecase: the picture could not be written to " << args.screenshot << "\n";
    code = 1;
  }
  if (const auto& result = session.FirstResult()) {
    std::string line = LevelSession::ResultJson(*result, session.FramesToFirstResult(),
                                                session.FirstObjective(), session.FirstResultCounts());
    if (powerUps) {
      line.pop_back();
      line += ", \"powerUps\": " + powerUps->Json() + "}";
    }
    out << line << std::endl;
  } else if (!picture) {
    err << "tilecase: the level did not end within " << frames << " frames"
        << (args.autoplay ? "" : " (nobody plays it without --autoplay)") << "\n";
    code = 1;
  }
  return code;
}

// The buttons each window is answered with, by window name: {"LevelResults": {"default":
// "Panel/Continue"}, "RewardBox": {"default": ["Panel/Box", "Panel/Take"]}}; "back" is the back
// key. A window without one closes by itself (a notice) or is left open.
std::map<std::string, std::vector<std::string>> DefaultButtons(platform::Engine& engine,
                                                              std::string& error) {
  std::map<std::string, std::vector<std::string>> out;
  const auto text = engine.ReadData("windows/samples.json", &error);
  if (!text) return out;
  platform::Json samples;
  if (!platform::TryParseJson(*text, "windows/samples.json", samples, error)) return out;
  if (!samples.is_object()) {
    error = "windows/samples.json is not a JSON object";
    return out;
  }
  for (const auto& [name, sample] : samples.items()) {
    if (!sample.is_object() || !sample.contains("default")) continue;
    const platform::Json& taps = sample["default"];
    std::vector<std::string>& list = out[name];
    for (const platform::Json& tap : taps.is_array() ? taps : platform::Json::array({taps})) {
      if (!tap.is_string()) {
        error = "windows/samples.json: the default of " + name + " is not a path or a list of paths";
        return out;
      }
      list.push_back(tap.get<std::string>());
    }
  }
  return out;
}

// The level at its real pace with the windows around it live: each window, once opened, is
// pictured and answered; the run ends when the result is in and no window is left.
int PlayWithWindows(const LevelArgs& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err) {
  RunContext context(args.seed);
  platform::Engine engine(dataDir);
  RequestPlayerTexts();
  platform::Presenter presenter(engine, nullptr);
  std::string error;
  const auto defaults = DefaultButtons(engine, error);
  if (!error.empty()) {
    err << "tilecase: " << error << "\n";
    return 1;
  }
  if (!args.screenshotEach.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(args.screenshotEach, ec);
  }
  LevelSession session(SessionOptions(args, false));
  if (!session.Load(error)) {
    err << "tilecase: " << error << "\n";
    return 1;
  }
  std::vector<std::string> opened;
  static const char kKey = 0;
  EventManager::Subscribe<EvWindowOpened>(&kKey, &opened, [&opened](const EvWindowOpened& e) {
    opened.emplace_back(ToString(e.id));
  });
  // Played on its own, the level starts over after its results: that ends the run.
  bool startedOver = false;
  EventManager::Subscribe<EvGameModeStatusChanged>(&kKey, &opened,
                                                   [&](const EvGameModeStatusChanged& e) {
    if (e.enabled && session.FirstResult()) startedOver = true;
  });
  struct Unsubscribe {
    std::vector<std::string>* key;
    ~Unsubscribe() {
      EventManager::Unsubscribe<EvWindowOpened>(&kKey, key);
      EventManager::Unsubscribe<EvGameModeStatusChanged>(&kKey, key);
    }
  } unsubscribe{&opened};
  // A window is seen for half a second before its answer, as a player would read it.
  constexpr long kReadFrames = 30;
  // With the result in and no window live for this long, nothing else is coming.
  constexpr long kQuietFrames = 120;
  const long frames = args.frames.value_or(200000);
  // Per window seen: when it was last seen to change (opened or tapped), and its taps so far.
  struct Answer {
    platform::WeakRef<Window> window;
    long since = 0;
    size_t taps = 0;
  };
  std::vector<Answer> answers;
  long quiet = 0;
  int code = 0;
  session.Start();
  for (long frame = 0; frame < frames && quiet < kQuietFrames && !startedOver &&
                      session.DealError().empty();
       ++frame) {
    engine.Frame(1.f / 60.f);
    if (startedOver) break;
    const WindowsManager* manager = platform::FindObjectOfType<WindowsManager>();
    quiet = session.FirstResult() && (!manager || manager->LiveCount() == 0) ? quiet + 1 : 0;
    if (!manager) continue;
    for (Window* w : manager->Stacked()) {
      if (!w->Opened()) continue;
      auto answer = std::find_if(answers.begin(), answers.end(),
                                 [w](const Answer& a) { return a.window.Get() == w; });
      if (answer == answers.end()) {
        answers.push_back({platform::WeakRef<Window>(w), frame, 0});
        if (!args.screenshotEach.empty()) {
          char number[16];
          std::snprintf(number, sizeof number, "%02zu_", answers.size());
          const auto path = args.screenshotEach / (number + std::string(ToString(w->id)) + ".png");
          if (!SavePicture(presenter, path)) code = 1;
        }
        break;
      }
      const auto it = defaults.find(std::string(ToString(w->id)));
      if (it == defaults.end() || answer->taps >= it->second.size()) continue;
      if (frame - answer->since < kReadFrames) break;
      const std::string& tap = it->second[answer->taps++];
      answer->since = frame;
      platform::TapDriver hand(engine);
      if (tap == "back") {
        hand.Back();
        break;
      }
      platform::Transform* button = w->GetTransform().Find(tap);
      const platform::TapPoint tapped = hand.Tap(button ? &button->GetGameObject() : nullptr);
      if (!tapped) {
        err << "tilecase: " << tap << " of window " << ToString(w->id) << " cannot be tapped: "
            << tapped.Reason() << "\n";
        return 1;
      }
      break;
    }
  }
  if (!session.DealError().empty()) {
    err << "tilecase: " << args.level.string() << ": the level cannot be dealt: "
        << session.DealError() << "\n";
    return 1;
  }
  if (!args.screenshot.empty() && !SavePicture(presenter, args.screenshot)) {
    err << "tilecase: the picture could not be written to " << args.screenshot << "\n";
    code = 1;
  }
  const auto& result = session.FirstResult();
  if (!result) {
    err << "tilecase: the level did not end within " << frames << " frames\n";
    return 1;
  }
  std::string line = LevelSession::ResultJson(*result, session.FramesToFirstResult(),
                                              session.FirstObjective(), session.FirstResultCounts());
  std::string list;
  for (const std::string& name : opened) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  line.pop_back();
  line += ", \"windows\": [" + list + "]}";
  out << line << std::endl;
  return code;
}

// The level in the game window until the window is closed; auto-play may play it.
int PlayInWindow(const LevelArgs& args, const std::filesystem::path& dataDir, std::ostream& err) {
  if (const std::string why = platform::GameWindow::NoDisplayReason(); !why.empty()) {
    err << "tilecase: " << why << " (play it with --headless)\n";
    return 1;
  }
  RunContext context(args.seed);
  auto window = platform::GameWindow::Open("tilecase");
  if (!window) {
    err << "tilecase: the game window cannot be opened\n";
    return 1;
  }
  platform::SteadyTimeSource clock;
  platform::Engine engine(dataDir);
  RequestPlayerTexts();
  engine.SetTimeSource(&clock);
  platform::Presenter presenter(engine, &window->Renderer());
  LevelSession session(SessionOptions(args, false));
  std::string error;
  if (!session.Load(error)) {
    err << "tilecase: " << error << "\n";
    return 1;
  }
  session.Start();
  while (window->PumpEvents(engine.Input())) {
    engine.Tick();
    if (!session.DealError().empty()) {
      err << "tilecase: " << args.level.string() << ": the level cannot be dealt: "
          << session.DealError() << "\n";
      return 1;
    }
    window->WaitForNextFrame(clock, platform::Time::FramesPerSecond(60));
  }
  return 0;
}

}  // namespace

int LevelCommands::Play(const Args& args, const std::filesystem::path& dataDir,
                        std::ostream& out, std::ostream& err) {
  if (args.headless && args.windows) return PlayWithWindows(args, dataDir, out, err);
  if (args.headless) return PlayHeadless(args, dataDir, out, err);
  return PlayInWindow(args, dataDir, err);
}

}  // namespace tc
