/*
 * Answers, for one profile or a fresh player, which configured features are locked after start-up
 * and what they wait for. A run context is built first, then RunStartUp takes two callbacks: the
 * first creates the object that carries ContentUnlockController, the second puts synchronous
 * requests to the event manager and destroys that object. Lines are gathered in memory and printed
 * only once start-up has succeeded, so a failed run writes nothing to `out`.
 */
#include "app/FeaturesCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/RunContext.h"
#include "app/StartUp.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "runtime/CommandLine.h"

namespace tc {

int RunFeaturesCommand(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err) {
  // A profile that does not exist yet is a fresh player, and showing creates nothing.
  std::filesystem::path dir = profileDir;
  // The test is for the database file, not the folder, so a folder without one also counts as a
  // fresh player.
  if (!dir.empty() && !std::filesystem::exists(dir / platform::NimbrelLocalService::kDatabaseName)) {
    dir.clear();
  }
  RunContext context(dir, dataDir, std::nullopt);
  if (!context.Error().empty()) {
    err << "tilecase: " << context.Error() << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  platform::GameObject* holder = nullptr;
  const bool started = RunStartUp(
      dataDir,
      [&] {
        holder = platform::GameObject::Create("ContentUnlockController");
        holder->AddComponent<ContentUnlockController>();
      },
      [&] {
        // Several unlock entries can share a type; the first one gives the line and its place in
        // the order, later ones are skipped.
        std::vector<ConsumableType> seen;
        for (const UnlockConfig& entry : GameConfigController::Current().GetConfig().featureUnlockConditions) {
          if (std::find(seen.begin(), seen.end(), entry.type) != seen.end()) continue;
          seen.push_back(entry.type);
          SyncFeatureIsLocked locked;
          locked.type = entry.type;
          SyncFeatureUnlockRequirements needs;
          needs.type = entry.type;
          nlohmann::ordered_json line;
          line["type"] = ToString(entry.type);
          line["locked"] = EventManager::SyncBroadcast(locked).locked;
          // This broadcast fills `needs` in place, so it has to come before the stars are read
          // from it.
          line["level"] = ToString(EventManager::SyncBroadcast(needs).level);
          line["stars"] = needs.starsForUnlock;
          lines.push_back(line.dump());
        }
        platform::Destroy(holder);
      });
  if (!started) {
    err << "tilecase: the publishing service did not start\n";
    return 1;
  }
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
  return 0;
}

void RegisterFeaturesCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  // Parsing writes the option after this function has returned, so the string is shared with the
  // callback, which keeps it alive.
  auto profileDir = std::make_shared<std::string>();
  CLI::App& features = cli.AddCommand(
      "features",
      "run the start-up and print one JSON line per configured feature: whether it is locked and "
      "the level and stars it waits for",
      [&cli, profileDir, dataDir] {
        return RunFeaturesCommand(*profileDir, dataDir, cli.Out(), cli.Err());
      });
  features.add_option("--profile", *profileDir, "the profile folder (default: a fresh player)")
      ->type_name("DIR");
}

}  // namespace tc
