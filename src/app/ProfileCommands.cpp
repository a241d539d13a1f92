/*
 * Shows or resets a stored profile, and supplies the UTC time parsing and its option validator.
 * Reset works on the store directly, while show runs the whole start-up on the profile, because
 * the lives come from a life system built during it. Both paths end in Describe, which turns the
 * store into one JSON line; show then adds the life values. A folder without a database is
 * answered early, before any service is opened.
 */
#include "app/ProfileCommands.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/RunContext.h"
#include "app/StartUp.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/LifeSystem.h"
#include "platform/engine/FilePreferences.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "runtime/CommandLine.h"

namespace tc {

namespace {

using nlohmann::ordered_json;

// An empty record becomes null, and a record that is not valid JSON is kept as a plain string, so
// a damaged one can still be inspected.
ordered_json Describe(platform::NimbrelStore& store) {
  ordered_json line;
  line["account"] = {{"userId", store.UserId()}, {"deviceId", store.DeviceId()}};
  const std::string record = store.GameState("private");
  if (record.empty()) {
    line["record"] = nullptr;
  } else {
    try {
      line["record"] = ordered_json::parse(record);
    } catch (const ordered_json::exception&) {
      line["record"] = record;  // shown as the text it is
    }
  }
  ordered_json balances = ordered_json::object();
  const auto& catalogue = store.Catalogue();
  // Ids the catalogue does not know are left out, since there is no name to list them under.
  // Currencies appear even at 0, items only with an amount other than 0.
  for (const auto& [id, amount] : store.Balances(platform::EntityKind::Currency)) {
    if (const auto* c = catalogue.FindCurrency(id)) balances[c->name] = amount;
  }
  for (const auto& [id, amount] : store.Balances(platform::EntityKind::Item)) {
    const auto* item = catalogue.FindItem(id);
    if (item && amount != 0) balances[item->name] = amount;
  }
  line["balances"] = std::move(balances);
  return line;
}

}  // namespace

int RunProfileCommand(const ProfileCommandArgs& args, std::ostream& out, std::ostream& err) {
  // Repeats the command line's own check for callers that fill the arguments themselves.
  if (args.action != "show" && args.action != "reset") {
    err << "tilecase: profile wants show or reset, not '" << args.action << "'\n";
    return 2;
  }
  const std::filesystem::path dir = args.profileDir.empty() ? platform::DefaultProfileDir() : args.profileDir;
  const std::filesystem::path file = dir / platform::NimbrelLocalService::kDatabaseName;
  std::error_code ec;
  // Only show needs an existing folder. The error code overload keeps a failed lookup from
  // throwing, so it ends in this message.
  if (args.action == "show" && !std::filesystem::is_directory(dir, ec)) {
    // Nothing to show is no answer: the name is wrong.
    err << "tilecase: " << dir.string()
        << (std::filesystem::exists(dir, ec) ? " is not a profile folder but a file"
                                             : " does not exist; no profile is kept there")
        << "\n";
    return 1;
  }
  // The keys match those of a full answer, with nulls for what is unknown, so a reader of the
  // output needs no special case. This counts as success.
  if (args.action == "show" && !std::filesystem::exists(file)) {
    out << ordered_json{{"account", nullptr}, {"record", nullptr}, {"balances", ordered_json::object()},
                        {"lives", nullptr}, {"lifeTimerLeftMs", nullptr}, {"unlimited", nullptr}}
               .dump()
        << std::endl;
    return 0;
  }
  if (args.action == "reset") {
    // No start-up runs here, so a reset prints the account, record and balances but no life
    // values.
    platform::NimbrelLocalService service;
    std::string error;
    if (!service.Open(file.string(), args.dataDir.string(), &error)) {
      err << "tilecase: " << error << "\n";
      return 1;
    }
    const platform::StoreResult reset = service.Store().ResetData();
    if (!reset.ok) {
      err << "tilecase: the profile could not be reset: " << reset.message << "\n";
      return 1;
    }
    out << Describe(service.Store()).dump() << std::endl;
    return 0;
  }
  RunContext context(dir, args.dataDir, std::nullopt, args.deviceTimeMs);
  if (!context.Error().empty()) {
    err << "tilecase: " << context.Error() << "\n";
    return 1;
  }
  // The start-up as the game runs it, with the life system the game controller makes.
  std::unique_ptr<LifeSystem> lives;
  ordered_json life;
  // The first callback builds the life system from the loaded configuration; the second reads it
  // and disposes of it while the start-up is still in progress. The values are copied into the
  // outer JSON object because the life system is gone once RunStartUp returns.
  const bool started = RunStartUp(
      args.dataDir,
      [&] { lives = std::make_unique<LifeSystem>(GameConfigController::Current().GetConfig()); },
      [&] {
        life["lives"] = lives->CurrentLivesCount();
        life["lifeTimerLeftMs"] = lives->TimeLeft();
        life["unlimited"] = lives->UnlimitedLives();
        lives->Dispose();
        lives.reset();
      });
  if (!started) {
    err << "tilecase: the publishing service did not start\n";
    return 1;
  }
  // Taken after the start-up, so the line shows the store as the start-up left it. The update then
  // adds the three life values at the top level, beside the account.
  ordered_json line = Describe(context.Service().Store());
  line.update(life);
  out << line.dump() << std::endl;
  return 0;
}

void RegisterProfileCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  // Shared with the callback, as the options fill it only when the command line is parsed.
  auto parsed = std::make_shared<ProfileCommandArgs>();
  parsed->dataDir = dataDir;
  auto deviceTime = std::make_shared<std::string>();
  CLI::App& profile = cli.AddCommand(
      "profile",
      "print the stand-in service's account, saved record and balances as one JSON line "
      "(after starting them over, for reset)",
      [&cli, parsed, deviceTime] {
        if (!deviceTime->empty()) parsed->deviceTimeMs = ParseIsoUtc(*deviceTime);
        return RunProfileCommand(*parsed, cli.Out(), cli.Err());
      });
  profile.add_option("action", parsed->action, "show or reset")
      ->required()
      ->check(CLI::IsMember({"show", "reset"}));
  profile.add_option("--profile", parsed->profileDir,
                     "the profile folder (default: ~/.local/share/tilecase)")
      ->type_name("DIR");
  profile
      .add_option("--device-time", *deviceTime,
                  "the device clock's UTC time while showing, e.g. 2026-03-01T10:31:00Z")
      ->type_name("ISO")
      ->check(IsoUtcValidator());
}

// An empty string means accepted and any other is the error shown. Commands using this validator
// rely on it when they dereference a parsed time without testing it.
CLI::Validator IsoUtcValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return ParseIsoUtc(text) ? std::string()
                                 : "wants a UTC time like 2026-03-01T12:00:00Z, not '" + text + "'";
      },
      "");
}

// Returns milliseconds since 1970 for a time in whole seconds, with or without the final Z:
// 1970-01-01T00:01:00Z gives 60 * 1000 = 60000.
std::optional<int64_t> ParseIsoUtc(std::string_view text) {
  std::string s(text);
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.pop_back();
  std::tm tm{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The extra character catches trailing text, so exactly six conversions are wanted. A bare date
  // stops at 3, and 2026-03-01T12:00:00+01 reaches 7 by reading the plus sign; both are refused.
  const int n = std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour,
                            &minute, &second, &tail);
  if (n != 6 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  // The structure counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Uses timegm rather than mktime so that the machine's time zone has no effect. A second of 60
  // carries over into the next minute.
  return static_cast<int64_t>(timegm(&tm)) * 1000;
}

}  // namespace tc
