#include "gameplay/level/LevelCommands.h"

#include <charconv>
#include <ostream>

#include "gameplay/level/LevelComponents.h"
#include "gameplay/level/LevelSession.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"

namespace tc {

namespace {

struct LevelArgs {
  std::filesystem::path level;
  bool headless = false;
  bool autoplay = false;
  uint64_t seed = 1;
  long frames = 200000;
};

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Nothing when the arguments do not name a level; an error text when they are wrong.
std::optional<LevelArgs> Parse(std::span<const std::string> args, std::string& error) {
  LevelArgs parsed;
  bool named = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--level" || arg == "--seed" || arg == "--frames") {
      if (!hasValue) {
        error = arg + " needs a value";
        return parsed;
      }
      const std::string& value = args[++i];
      if (arg == "--level") {
        parsed.level = value;
        named = true;
      } else if (arg == "--seed" && !ParseNumber(value, parsed.seed)) {
        error = "--seed wants a whole number, not '" + value + "'";
      } else if (arg == "--frames" && (!ParseNumber(value, parsed.frames) || parsed.frames < 0)) {
        error = "--frames wants a whole number of frames, not '" + value + "'";
      }
    } else if (arg == "--headless") {
      parsed.headless = true;
    } else if (arg == "--autoplay") {
      parsed.autoplay = true;
    }
  }
  if (!named) return std::nullopt;
  return parsed;
}

int PlayHeadless(const LevelArgs& args, const std::filesystem::path& dataDir, std::ostream& out,
                 std::ostream& err) {
  RegisterLevelComponents();
  platform::ScopedMemoryPreferences prefs;
  platform::Random random(args.seed);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  int code = 0;
  {
    platform::Engine engine(dataDir);
    LevelSession::Options options;
    options.levelFile = args.level;
    options.skipChoreographies = true;
    options.autoplay = args.autoplay;
    LevelSession session(std::move(options));
    std::string error;
    if (!session.Load(error)) {
      err << "tilecase: " << error << "\n";
      code = 1;
    } else {
      session.Start();
      for (long frame = 0; frame < args.frames && !session.FirstResult(); ++frame) {
        engine.Frame(1.f / 60.f);
      }
      if (const auto& result = session.FirstResult()) {
        out << LevelSession::ResultJson(*result, session.FramesToFirstResult()) << std::endl;
      } else {
        err << "tilecase: the level did not end within " << args.frames << " frames"
            << (args.autoplay ? "" : " (nobody plays it without --autoplay)") << "\n";
        code = 1;
      }
    }
  }
  platform::Random::SetCurrent(previousRandom);
  return code;
}

}  // namespace

const char* LevelCommands::Help() {
  return "  --level FILE   play one level file in the window\n"
         "  --headless --level FILE --autoplay [--seed S]\n"
         "                 auto-play the level without a window, every animation skipped,\n"
         "                 and print its result as one JSON line\n";
}

std::optional<int> LevelCommands::Run(std::span<const std::string> args,
                                      const std::filesystem::path& dataDir, std::ostream& out,
                                      std::ostream& err) {
  std::string error;
  const auto parsed = Parse(args, error);
  if (!parsed) return std::nullopt;
  if (!error.empty()) {
    err << "tilecase: " << error << " (see --help)\n";
    return 2;
  }
  if (parsed->headless) return PlayHeadless(*parsed, dataDir, out, err);
  err << "tilecase: the game window is not built yet; use --headless\n";
  return 2;
}

}  // namespace tc
