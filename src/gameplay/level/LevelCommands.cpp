#include "gameplay/level/LevelCommands.h"

#include <ostream>

#include "gameplay/level/LevelComponents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/PowerUpScript.h"
#include "platform/engine/Time.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/TimeSource.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"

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

LevelSession::Options SessionOptions(const LevelArgs& args, bool skip) {
  LevelSession::Options options;
  options.levelFile = args.level;
  options.skipChoreographies = skip;
  options.autoplay = args.autoplay;
  options.matchInterval = args.matchInterval;
  options.extraComponents = args.extraComponents;
  return options;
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
  if (picture) {
    auto renderer = platform::SdlRenderer::Offscreen(platform::Screen::outputWidth,
                                                     platform::Screen::outputHeight);
    presenter.SetRenderer(renderer.get());
    presenter.DrawNow();
    presenter.SetRenderer(nullptr);
    if (!renderer || !renderer->SavePng(args.screenshot.string())) {
      err << "tilecase: the picture could not be written to " << args.screenshot << "\n";
      code = 1;
    }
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
  if (args.headless) return PlayHeadless(args, dataDir, out, err);
  return PlayInWindow(args, dataDir, err);
}

}  // namespace tc
