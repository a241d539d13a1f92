// What the player earns survives a kill at any moment and a disk that will not take it: the
// game itself is run (and killed), and the profile it leaves is read back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/TransactionIds.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/store/LocalStore.h"

namespace tc {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The trail of the shipped configuration runs at this server time.
constexpr const char* kTrailTime = "2026-06-01T12:00:00Z";
constexpr const char* kPack = "com.dazarazovo.qzr.goldpack1";
constexpr const char* kOffer = "com.dazarazovo.qzr.starterpack";

fs::path TempBase(const std::string& name) {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = base / ("tc-kept-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct GameRun {
  int code = -1;
  bool killed = false;
  double seconds = 0;
  std::string out;
  std::string err;
};

struct RunOptions {
  // Killed this long after its start, unless it ended before.
  std::optional<int> killAfterMs;
  // As nobody when the test runs as root: a read-only file is read-only for it.
  bool unprivileged = false;
  // The program to run instead of the game (with the game's path as its first argument).
  std::string wrapper;
};

// Runs the game with `args`, its output in files of `scratch`.
GameRun RunGame(const Args& args, const fs::path& scratch, const RunOptions& options = {}) {
  const fs::path out = scratch / "run.out";
  const fs::path err = scratch / "run.err";
  std::vector<std::string> argv;
  if (!options.wrapper.empty()) argv.push_back(options.wrapper);
  argv.push_back(TC_TILECASE);
  argv.insert(argv.end(), args.begin(), args.end());
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      _exit(125);
    }
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  GameRun run;
  int status = 0;
  const auto deadline = start + std::chrono::milliseconds(options.killAfterMs.value_or(600000));
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.killed = WIFSIGNALED(status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

Args With(Args args, const fs::path& profile) {
  args.push_back("--profile");
  args.push_back(profile.string());
  return args;
}

const platform::ServiceCatalogue& Catalogue() {
  static const platform::ServiceCatalogue catalogue = platform::ServiceCatalogue::Parse(
      ReadText(fs::path(TC_DATA_DIR) / platform::NimbrelLocalService::kCataloguePath), "catalogue");
  return catalogue;
}

// What the profile holds: the service's balances and log, the saved record, the store's orders.
struct Ledger {
  std::string account;
  std::vector<platform::LoggedChange> log;
  std::map<std::pair<platform::EntityKind, int32_t>, int64_t> balances;
  std::string recordText;
  std::optional<PrivateGameState> record;
  std::vector<platform::StoreLedger::Order> orders;
};

Ledger ReadLedger(const fs::path& profile) {
  Ledger l;
  platform::NimbrelStore store;
  const auto opened = store.Open((profile / platform::NimbrelLocalService::kDatabaseName).string(), Catalogue());
  EXPECT_TRUE(opened.ok) << opened.error;
  l.account = store.UserId();
  l.log = store.Log();
  for (const auto kind : {platform::EntityKind::Currency, platform::EntityKind::Item}) {
    for (const auto& [id, amount] : store.Balances(kind)) l.balances[{kind, id}] = amount;
  }
  l.recordText = store.GameState("private");
  if (!l.recordText.empty()) l.record = PrivateGameState::FromJson(l.recordText);
  platform::StoreLedger orders;
  if (fs::exists(profile / platform::LocalStore::kLedgerName) &&
      orders.Open((profile / platform::LocalStore::kLedgerName).string(), nullptr)) {
    l.orders = orders.All();
  }
  return l;
}

int64_t BalanceOf(const Ledger& l, const char* currency) {
  for (const auto& c : Catalogue().gameData.Currencies) {
    if (c.name == currency) return l.balances.at({platform::EntityKind::Currency, c.id});
  }
  return -1;
}

struct ByLevel {
  bool operator()(const LevelId& a, const LevelId& b) const {
    return std::tie(a.caseId, a.index) < std::tie(b.caseId, b.index);
  }
};

// The grants the log holds for each level, trail run and day, by the ids they carry.
struct Grants {
  std::map<LevelId, std::set<int32_t>, ByLevel> keys;   // level -> attempts whose key was granted
  std::map<LevelId, std::set<int32_t>, ByLevel> boxes;  // level -> attempts whose box was opened
  std::map<std::pair<CaseId, int64_t>, std::set<int32_t>> tiers;
  int bonuses = 0;
};

Grants GrantsOf(const Ledger& l) {
  Grants g;
  for (const auto& c : l.log) {
    if (const auto level = TransactionIds::ParseLevel(c.transactionId)) {
      (level->key ? g.keys : g.boxes)[level->level].insert(level->attempt);
    } else if (const auto trail = TransactionIds::ParseTrail(c.transactionId)) {
      g.tiers[{trail->caseId, trail->startTime}].insert(trail->tier);
    } else if (c.transactionId.rfind("dailyBonus.", 0) == 0) {
      ++g.bonuses;
    }
  }
  return g;
}

// Every balance is its log's sum, the account began with the starting balances once, and
// every key, box and tier the record marks is in the log once and none it does not mark.
::testing::AssertionResult AgreesWithLog(const Ledger& l) {
  std::map<std::pair<platform::EntityKind, int32_t>, int64_t> sums;
  std::map<std::pair<platform::EntityKind, int32_t>, int64_t> starts;
  for (const auto& c : l.log) {
    sums[{c.kind, c.entityId}] += c.delta;
    if (c.reason == "Initial Value") starts[{c.kind, c.entityId}] += c.delta;
  }
  for (const auto& [entity, amount] : l.balances) {
    if (amount != sums[entity]) {
      return ::testing::AssertionFailure() << "entity " << entity.second << " holds " << amount
                                           << " but its log sums to " << sums[entity];
    }
  }
  for (const auto& e : Catalogue().newAccount) {
    const auto kind = e.Type == "CURRENCY" ? platform::EntityKind::Currency : platform::EntityKind::Item;
    if (starts[{kind, e.Id}] != e.Amount) {
      return ::testing::AssertionFailure() << "the account started with " << starts[{kind, e.Id}]
                                           << " of entity " << e.Id << ", not " << e.Amount;
    }
  }
  const Grants g = GrantsOf(l);
  std::set<LevelId, ByLevel> marked;
  std::set<std::pair<CaseId, int64_t>> runs;
  if (l.record) {
    const PrivateGameState& record = *l.record;
    for (const CaseStats& c : record.GetCaseStatsList()) {
      for (size_t i = 0; i < c.levelStats.size(); ++i) {
        const LevelId level(c.id, static_cast<int32_t>(i));
        marked.insert(level);
        for (const auto& [type, granted] :
             {std::pair{LevelRewardType::Key, &g.keys}, std::pair{LevelRewardType::MysteryBox, &g.boxes}}) {
          const auto it = granted->find(level);
          const size_t times = it == granted->end() ? 0 : it->second.size();
          const size_t expected = c.levelStats[i].IsRewardReceived(static_cast<int32_t>(type)) ? 1 : 0;
          if (times != expected) {
            return ::testing::AssertionFailure()
                   << ToString(level) << "'s " << ToString(type) << " is in the log " << times
                   << " times; the record says " << expected;
          }
        }
      }
    }
    for (const ChallengeTrailsEventStats& run : record.GetChallengeTrailsList()) {
      const auto key = std::make_pair(run.id, run.startTime);
      if (run.rewardGrantedIndex == 0) continue;
      runs.insert(key);
      const auto it = g.tiers.find(key);
      const std::set<int32_t> tiers = it == g.tiers.end() ? std::set<int32_t>{} : it->second;
      if (static_cast<int32_t>(tiers.size()) != run.rewardGrantedIndex ||
          (!tiers.empty() && *tiers.rbegin() >= run.rewardGrantedIndex)) {
        return ::testing::AssertionFailure() << "trail " << ToString(run.id) << " has " << tiers.size()
                                             << " tiers in the log; the record says "
                                             << run.rewardGrantedIndex;
      }
    }
  }
  for (const auto* granted : {&g.keys, &g.boxes}) {
    for (const auto& [level, attempts] : *granted) {
      if (!marked.count(level)) {
        return ::testing::AssertionFailure() << ToString(level) << " has grants the record does not mark";
      }
    }
  }
  for (const auto& [run, tiers] : g.tiers) {
    if (!runs.count(run)) {
      return ::testing::AssertionFailure() << "trail " << ToString(run.first)
                                           << " has tiers the record does not mark";
    }
  }
  // A purchase's grant goes under its order, and only a paid order's.
  std::set<std::string> orders;
  for (const auto& o : l.orders) orders.insert(o.transactionId);
  for (const auto& c : l.log) {
    if (c.reason == "IAP" && !orders.count(c.transactionId)) {
      return ::testing::AssertionFailure() << "a purchase grant without its order: " << c.transactionId;
    }
  }
  return ::testing::AssertionSuccess();
}

// Every level a run printed as won is won in the profile.
::testing::AssertionResult KeepsEveryPrintedWin(const std::string& out, const Ledger& l) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("level") || j.value("result", "") != "won") continue;
    bool kept = false;
    if (l.record) {
      for (const CaseStats& c : l.record->GetCaseStatsList()) {
        for (size_t i = 0; i < c.levelStats.size(); ++i) {
          kept = kept || (ToString(LevelId(c.id, static_cast<int32_t>(i))) == j["level"] &&
                          c.levelStats[i].winsCount > 0);
        }
      }
    }
    if (!kept) {
      return ::testing::AssertionFailure() << j["level"] << " was printed as won; the profile does not hold it";
    }
  }
  return ::testing::AssertionSuccess();
}

bool TutorialDone(const Ledger& l) {
  if (!l.record) return false;
  PrivateGameState record = *l.record;  // a look-up may grow its lists
  return record.GetLevelStats(LevelId(CaseId::TUT, 5)).winsCount > 0;
}

std::string Day(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-03-%02dT12:00:00Z", 1 + n % 28);
  return text;
}

// Kills the game at random moments of a fresh first start, of level wins with keys and reward
// boxes and the day's bonus, of trail tiers and of purchases (an offer's too); each kill is
// followed by a start that brings the record in line, and the profile is read back.
// TC_KILL_ROUNDS sets the number of rounds (300 and more for a long run).
TEST(KeptProgressTest, AfterAnyKillTheBalancesAndTheRecordAgreeWithTheLog) {
  const int rounds = EnvInt("TC_KILL_ROUNDS", 24);
  const fs::path base = TempBase("kills");
  std::mt19937 random(static_cast<unsigned>(EnvInt("TC_KILL_SEED", 20261229)));
  // The longest whole run of each kind seen: kills fall anywhere inside it.
  std::map<std::string, double> longest;
  int kills = 0;
  int freshKills = 0;
  fs::path profile;
  for (int round = 0; round < rounds; ++round) {
    const bool fresh = round % 8 == 0;
    if (fresh) {
      profile = base / ("life-" + std::to_string(round)) / "profile";
      fs::create_directories(profile);
    }
    const bool started = fs::exists(profile / platform::NimbrelLocalService::kDatabaseName);
    const bool tutorial = !started || !TutorialDone(ReadLedger(profile));
    std::string kind = "tutorial";
    Args args = {"--headless", "--play", "6", "--seed", std::to_string(round), "--server-time", Day(round)};
    if (!tutorial) {
      static const char* kKinds[] = {"trail", "purchase", "offer", "levels"};
      kind = kKinds[round % 4];
      if (kind == "trail") args = {"trail", "--server-time", kTrailTime, "--play", "2", "--seed", std::to_string(round)};
      if (kind == "purchase") args = {"--headless", "--buy", kPack};
      if (kind == "offer") args = {"--headless", "--buy", kOffer};
      if (kind == "levels") args[2] = "2";
    }
    const double whole = longest.count(kind) ? longest[kind] : 8.0;
    // A third of the kills come early, where a new account is made and the first grants go.
    const int killMs = static_cast<int>(random() % 3 == 0 ? random() % 400 : random() % static_cast<unsigned>(whole * 1000));
    const GameRun run = RunGame(With(args, profile), base, {killMs, false, {}});
    if (run.killed) {
      ++kills;
      freshKills += fresh;
    } else {
      longest[kind] = std::max(longest[kind], run.seconds);
      // Levels lost in a row may use up the lives: a run that ends there ends well.
      const bool outOfLives = run.code == 1 && run.err.find("out of lives") != std::string::npos;
      ASSERT_TRUE(run.code == 0 || outOfLives) << kind << " ended badly:\n" << run.err;
    }
    // The next start: the record is brought in line with what the service holds.
    const GameRun show = RunGame({"profile", "show", "--profile", profile.string()}, base);
    ASSERT_EQ(show.code, 0) << show.err;
    if (!fs::exists(profile / platform::NimbrelLocalService::kDatabaseName)) continue;
    const Ledger ledger = ReadLedger(profile);
    ASSERT_TRUE(AgreesWithLog(ledger)) << "round " << round << ": " << kind << (run.killed ? " killed at " : " ended at ")
                                       << (run.killed ? killMs : static_cast<int>(run.seconds * 1000)) << " ms\n"
                                       << ledger.recordText;
  }
  RecordProperty("kills", kills);
  RecordProperty("killsOfAFreshStart", freshKills);
  EXPECT_GE(kills, rounds / 2) << "most rounds should end in a kill";
  fs::remove_all(base);
}

// A kill between an event's grants and the record's write leaves the service with the grants
// and the record as it was before: the event is then played again. Each kind of grant is
// taken once.
TEST(KeptProgressTest, AnEventPlayedAgainAfterItsRecordWasLostGrantsOnce) {
  struct Row {
    const char* what;
    std::vector<Args> before;
    Args event;
    std::function<::testing::AssertionResult(const Ledger&)> once;
  };
  const auto levels = [](const Ledger& l) -> ::testing::AssertionResult {
    const Grants g = GrantsOf(l);
    for (int index : {2, 3, 4}) {  // TUT-003 to TUT-005 give a key and a box
      const LevelId level(CaseId::TUT, index);
      if (g.keys.count(level) != 1 || g.keys.at(level).size() != 1 || g.boxes.count(level) != 1 ||
          g.boxes.at(level).size() != 1) {
        return ::testing::AssertionFailure() << ToString(level) << "'s key or box went more than once";
      }
    }
    if (BalanceOf(l, "Keys") != 3) return ::testing::AssertionFailure() << "keys: " << BalanceOf(l, "Keys");
    return ::testing::AssertionSuccess();
  };
  const auto tiers = [](const Ledger& l) -> ::testing::AssertionResult {
    const Grants g = GrantsOf(l);
    if (g.tiers.size() != 1 || g.tiers.begin()->second != std::set<int32_t>{0}) {
      return ::testing::AssertionFailure() << "the trail's first tier, once, expected";
    }
    int rows = 0;
    for (const auto& c : l.log) rows += TransactionIds::ParseTrail(c.transactionId).has_value();
    if (rows != 1) return ::testing::AssertionFailure() << rows << " trail grants";
    return ::testing::AssertionSuccess();
  };
  const auto bonus = [](const Ledger& l) -> ::testing::AssertionResult {
    if (GrantsOf(l).bonuses != 1) return ::testing::AssertionFailure() << GrantsOf(l).bonuses << " bonuses";
    return ::testing::AssertionSuccess();
  };
  const Row rows[] = {
      {"a level's key and mystery box", {}, {"--headless", "--play", "6", "--seed", "3"}, levels},
      {"a trail's tier",
       {{"--headless", "--play", "3", "--seed", "3"}},
       {"trail", "--server-time", kTrailTime, "--play", "2", "--seed", "3"},
       tiers},
      {"the day's bonus", {}, {"--headless", "--play", "1", "--seed", "3", "--server-time", Day(3)}, bonus},
  };
  const fs::path base = TempBase("replay");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path profile = base / row.what / "profile";
    fs::create_directories(profile);
    for (const Args& args : row.before) ASSERT_EQ(RunGame(With(args, profile), base).code, 0);
    const std::string record =
        fs::exists(profile / platform::NimbrelLocalService::kDatabaseName) ? ReadLedger(profile).recordText : "";
    const GameRun first = RunGame(With(row.event, profile), base);
    ASSERT_EQ(first.code, 0) << first.err;
    {
      // Killed before the record was written: the service keeps the grants, the record is
      // the one from before.
      platform::NimbrelStore store;
      ASSERT_TRUE(store.Open((profile / platform::NimbrelLocalService::kDatabaseName).string(), Catalogue()).ok);
      ASSERT_TRUE(store.SetGameState("private", record).ok);
    }
    const GameRun again = RunGame(With(row.event, profile), base);
    ASSERT_EQ(again.code, 0) << again.err;
    const Ledger ledger = ReadLedger(profile);
    EXPECT_TRUE(row.once(ledger));
    EXPECT_TRUE(AgreesWithLog(ledger));
  }
  fs::remove_all(base);
}

// Every file the game keeps, made unreadable, is set aside beside a new one and the game
// starts; the log names the file.
TEST(KeptProgressTest, ADamagedFileOfEachKindIsSetAsideAndTheGameStarts) {
  const fs::path base = TempBase("damaged");
  const fs::path made = base / "made";
  ASSERT_EQ(RunGame(With({"--headless", "--play", "1", "--seed", "3"}, made / "profile"), base).code, 0);
  const char* kFiles[] = {"preferences.json", "service.db", "store.db", "social.db",
                          "accounts.db", "notifications.json", "gameservices.json"};
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const fs::path dir = base / name;
    fs::copy(made, dir, fs::copy_options::recursive);
    // Wherever the game keeps it.
    fs::path file;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().filename() == name) file = e.path();
    }
    ASSERT_FALSE(file.empty()) << "the first run made no " << name;
    for (const char* companion : {"-wal", "-shm"}) fs::remove(file.string() + companion);
    const std::string garbage = "a spilt coffee, not what the game wrote";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
    const GameRun run = RunGame(With({"--headless", "--until-main-menu"}, dir / "profile"), base);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("main_menu_opened"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(file.string()), std::string::npos) << "the message names the file\n" << run.err;
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
      const std::string n = e.path().filename().string();
      const bool companion = n.ends_with("-wal") || n.ends_with("-shm") || n.ends_with("-journal");
      if (n.rfind(std::string(name) + ".unreadable", 0) == 0 && !companion) aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), garbage);
  }
  fs::remove_all(base);
}

// A save the profile refuses ends the run with exit code 1 and a message that names the file,
// and every win the run printed is in the profile afterwards.
TEST(KeptProgressTest, ASaveThatCannotBeMadeEndsTheRunNamingTheFileAndKeepsEveryPrintedWin) {
  struct Row {
    const char* what;
    // Readies the profile; the file or folder the message must name.
    std::function<fs::path(const fs::path& base, const fs::path& profile)> prepare;
    const char* says;
    bool unprivileged;
    bool services;  // the stand-ins' files from base/services
  };
  const auto everyoneWrites = [](const fs::path& base) {
    for (const auto& e : fs::recursive_directory_iterator(base)) fs::permissions(e.path(), fs::perms::all);
    fs::permissions(base, fs::perms::all);
  };
  const Row rows[] = {
      {"a read-only service file",
       [&](const fs::path& base, const fs::path& profile) {
         everyoneWrites(base);
         const fs::path db = profile / "service.db";
         fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return db;
       },
       "read-only", true, false},
      {"a read-only profile folder",
       [&](const fs::path& base, const fs::path& profile) {
         everyoneWrites(base);
         fs::permissions(profile, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return profile;
       },
       "cannot be written", true, false},
      {"a disk that gives out",
       [](const fs::path& base, const fs::path& profile) {
         fs::create_directories(base / "services");
         for (const auto& e : fs::directory_iterator(fs::path(TC_DATA_DIR) / "services")) {
           fs::copy(e.path(), base / "services" / e.path().filename());
         }
         // Some way into the levels, past the start and the first win.
         std::ofstream(base / "services" / "behaviour.json") << R"({"failWritesAfter": 25})";
         return profile / "service.db";
       },
       "disk I/O error", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path base = TempBase("refused");
    const fs::path profile = base / "profile";
    ASSERT_EQ(RunGame(With({"--headless", "--play", "1", "--seed", "3"}, profile), base).code, 0);
    const fs::path named = row.prepare(base, profile);
    Args args = {"--headless", "--play", "6", "--seed", "4"};
    if (row.services) args.insert(args.end(), {"--services", (base / "services").string()});
    const GameRun run = RunGame(With(args, profile), base, {std::nullopt, row.unprivileged, {}});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(named.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    fs::permissions(profile, fs::perms::all);
    fs::permissions(profile / "service.db", fs::perms::owner_read | fs::perms::owner_write);
    const Ledger ledger = ReadLedger(profile);
    EXPECT_TRUE(KeepsEveryPrintedWin(run.out, ledger));
    EXPECT_TRUE(AgreesWithLog(ledger));
    fs::remove_all(base);
  }
}

// The same with a small memory disk that fills during play, where the machine lets a test
// mount one.
TEST(KeptProgressTest, ADiskThatFillsDuringPlayEndsTheRunNamingTheFileAndKeepsEveryPrintedWin) {
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare here";
  const fs::path base = TempBase("full");
  fs::create_directories(base / "disk");
  fs::create_directories(base / "copy");
  // Mounted in a mount namespace of its own; what the run left is copied out once it ends.
  const fs::path script = base / "small-disk.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                           "mount -t tmpfs -o size=450k none '" << (base / "disk").string() << "' || exit 77\n"
                           "\"$@\"\ncode=$?\n"
                           "cp -a '" << (base / "disk").string() << "/.' '" << (base / "copy").string() << "/'\n"
                           "exit $code\n";
  fs::permissions(script, fs::perms::owner_all);
  const fs::path wrapper = base / "in-namespace.sh";
  std::ofstream(wrapper) << "#!/bin/sh\nexec /usr/bin/unshare -m '" << script.string() << "' \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  const fs::path profile = base / "disk" / "profile";
  const GameRun run = RunGame(With({"--headless", "--play", "6", "--seed", "3"}, profile), base,
                              {std::nullopt, false, wrapper.string()});
  if (run.code == 77) GTEST_SKIP() << "no memory disk can be mounted here: " << run.err;
  ASSERT_EQ(run.code, 1) << "the disk never filled: make it smaller\n" << run.out << run.err;
  EXPECT_NE(run.err.find((profile / "service.db").string()), std::string::npos) << run.err;
  const Ledger ledger = ReadLedger(base / "copy" / "profile");
  EXPECT_TRUE(KeepsEveryPrintedWin(run.out, ledger));
  EXPECT_TRUE(AgreesWithLog(ledger));
  fs::remove_all(base);
}

}  // namespace
}  // namespace tc
