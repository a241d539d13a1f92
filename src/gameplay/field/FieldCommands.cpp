#include "gameplay/field/FieldCommands.h"

#include <charconv>
#include <ostream>
#include <vector>

#include "gameplay/field/FieldDeal.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelFlags.h"
#include "platform/engine/Random.h"

namespace tc {

namespace fs = std::filesystem;

namespace {

struct ScopedRandom {
  explicit ScopedRandom(uint64_t seed)
      : random(seed), previous(platform::Random::SetCurrent(&random)) {}
  ~ScopedRandom() { platform::Random::SetCurrent(previous); }
  platform::Random random;
  platform::Random* previous;
};

bool ParseSeed(const std::string& text, uint64_t& seed) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  return ec == std::errc() && ptr == end && !text.empty();
}

int RunDeal(std::span<const std::string> args, const fs::path& defaultDataDir, std::ostream& out,
            std::ostream& err) {
  std::string levelFile;
  std::string seedText;
  fs::path dataDir = defaultDataDir;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--level" && hasValue) {
      levelFile = args[++i];
    } else if (a == "--seed" && hasValue) {
      seedText = args[++i];
    } else if (a == "--data" && hasValue) {
      dataDir = args[++i];
    } else {
      err << "tilecase deal: unexpected '" << a << "' (usage: deal --level FILE --seed S)\n";
      return 2;
    }
  }
  uint64_t seed = 0;
  if (levelFile.empty() || !ParseSeed(seedText, seed)) {
    err << "tilecase deal: needs --level FILE and --seed S (a whole number from 0)\n";
    return 2;
  }
  std::string error;
  Level level;
  FieldContent content;
  if (!LevelFile::Load(levelFile, dataDir, level, error) ||
      !FieldContent::Load(dataDir, content, error)) {
    err << "tilecase deal: " << error << '\n';
    return 1;
  }
  const ScopedRandom random(seed);
  const auto deal = FieldDeal::Make(level, content, 0, error);
  if (!deal) {
    err << "tilecase deal: " << levelFile << ": " << error << '\n';
    return 1;
  }
  out << LevelFile::Format(deal->ToJson());
  return 0;
}

int RunFlags(std::span<const std::string> args, const fs::path& defaultDataDir, std::ostream& out,
             std::ostream& err) {
  bool check = false;
  fs::path dataDir = defaultDataDir;
  std::vector<fs::path> paths;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--data" && i + 1 < args.size()) {
      dataDir = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "tilecase level-flags: unexpected '" << args[i] << "'\n";
      return 2;
    } else {
      paths.emplace_back(args[i]);
    }
  }
  if (paths.empty()) {
    err << "tilecase level-flags: name level files or folders\n";
    return 2;
  }
  bool ok = true;
  int files = 0;
  for (const fs::path& p : paths) {
    if (!fs::exists(p)) {
      err << p.string() << ": no such file or folder\n";
      ok = false;
      continue;
    }
    for (const fs::path& f : LevelFile::LevelFiles(p)) {
      ++files;
      ok = LevelFlags::Fix(f, dataDir, check, check ? err : out) && ok;
    }
  }
  if (check && ok) out << files << " level files: every start flag follows the rule\n";
  return ok ? 0 : 1;
}

}  // namespace

const char* FieldCommands::Help() {
  return "  deal --level FILE --seed S      print the deal of a level file as JSON\n"
         "  level-flags [--check] PATH...   work out the layouts' start flags (--check: only "
         "compare)\n";
}

std::optional<int> FieldCommands::Run(std::span<const std::string> args,
                                      const fs::path& defaultDataDir, std::ostream& out,
                                      std::ostream& err) {
  if (args.empty()) return std::nullopt;
  if (args[0] == "deal") return RunDeal(args, defaultDataDir, out, err);
  if (args[0] == "level-flags") return RunFlags(args, defaultDataDir, out, err);
  return std::nullopt;
}

}  // namespace tc
