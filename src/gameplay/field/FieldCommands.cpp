/*
 * Adds the deal and level-flags commands to the command line and carries them out. Registration
 * only declares options that write into a shared Values object; when a command runs, its callback
 * passes those values to RunDeal or RunFlags. Faults go to the error stream, and the number
 * returned is 0 for success and 1 for failure.
 */
#include "gameplay/field/FieldCommands.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <vector>

#include "gameplay/field/FieldDeal.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelFlags.h"
#include "platform/engine/Random.h"
#include "runtime/CommandLine.h"

namespace tc {

namespace fs = std::filesystem;

namespace {

// Makes a seeded generator the current one for a scope and puts the previous one back at its end,
// early returns included. Members are built in declaration order, so random must stay above
// previous: its address is handed out while previous is being set.
struct ScopedRandom {
  explicit ScopedRandom(uint64_t seed)
      : random(seed), previous(platform::Random::SetCurrent(&random)) {}
  ~ScopedRandom() { platform::Random::SetCurrent(previous); }
  platform::Random random;
  platform::Random* previous;
};

int RunDeal(const fs::path& levelFile, uint64_t seed, const fs::path& dataDir,
            std::ostream& out, std::ostream& err) {
  std::string error;
  Level level;
  FieldContent content;
  // The content is loaded only if the level was, so the error text belongs to the first load that
  // failed.
  if (!LevelFile::Load(levelFile, dataDir, level, error) ||
      !FieldContent::Load(dataDir, content, error)) {
    err << "tilecase deal: " << error << '\n';
    return 1;
  }
  // Needs a name: an unnamed object would be destroyed at the end of this line, before the deal
  // draws anything.
  const ScopedRandom random(seed);
  const auto deal = FieldDeal::Make(level, content, 0, error);
  if (!deal) {
    err << "tilecase deal: " << levelFile.string() << ": " << error << '\n';
    return 1;
  }
  out << LevelFile::Format(deal->ToJson());
  return 0;
}

int RunFlags(const std::vector<fs::path>& paths, bool check, const fs::path& dataDir,
             std::ostream& out, std::ostream& err) {
  bool ok = true;
  int files = 0;
  for (const fs::path& p : paths) {
    if (!fs::exists(p)) {
      err << p.string() << ": no such file or folder\n";
      // A missing path fails the run, but the remaining paths are still worked through.
      ok = false;
      continue;
    }
    for (const fs::path& f : LevelFile::LevelFiles(p)) {
      ++files;
      // Fix stands left of && so that it runs for each file even after a failure; the other way
      // round, the first bad file would stop the work on the rest.
      ok = LevelFlags::Fix(f, dataDir, check, check ? err : out) && ok;
    }
  }
  if (check && ok) out << files << " level files: every start flag follows the rule\n";
  return ok ? 0 : 1;
}

}  // namespace

void FieldCommands::Register(CommandLine& cli, const fs::path& defaultDataDir) {
  RegisterDeal(cli, defaultDataDir);
  RegisterLevelFlags(cli, defaultDataDir);
}

void FieldCommands::RegisterDeal(CommandLine& cli, const fs::path& defaultDataDir) {
  struct Values {
    std::string level;
    uint64_t seed = 0;
    std::string data;
  };
  // Shared because parsing and the callback happen after this function has returned. The options
  // refer to these fields, and the callback's copy of the pointer keeps them alive.
  auto values = std::make_shared<Values>();
  values->data = defaultDataDir.string();
  CLI::App& deal = cli.AddCommand("deal", "print the deal of a level file as JSON", [&cli, values] {
    return RunDeal(values->level, values->seed, values->data, cli.Out(), cli.Err());
  });
  deal.add_option("--level", values->level, "the level file")->type_name("FILE")->required();
  deal.add_option("--seed", values->seed, "the random seed of the deal")
      ->type_name("S")
      ->required()
      ->check(CommandLine::WholeNumber());
  // capture_default_str shows the value held at this moment in the help, so the default folder has
  // to be assigned before.
  deal.add_option("--data", values->data, "the game's data folder")
      ->type_name("DIR")
      ->capture_default_str();
}

void FieldCommands::RegisterLevelFlags(CommandLine& cli, const fs::path& defaultDataDir) {
  struct Values {
    std::vector<std::string> paths;
    bool check = false;
    std::string data;
  };
  auto values = std::make_shared<Values>();
  values->data = defaultDataDir.string();
  CLI::App& flags = cli.AddCommand(
      "level-flags", "work out the layouts' start flags and write them into the files",
      [&cli, values] {
        const std::vector<fs::path> paths(values->paths.begin(), values->paths.end());
        return RunFlags(paths, values->check, values->data, cli.Out(), cli.Err());
      });
  flags.add_flag("--check", values->check, "only compare, and fail when a flag differs");
  flags.add_option("--data", values->data, "the game's data folder")
      ->type_name("DIR")
      ->capture_default_str();
  // A name without dashes makes this a positional argument, and the vector lets it take several
  // paths.
  flags.add_option("PATH", values->paths, "level files or folders of them")->required();
}

}  // namespace tc
