#include "gameplay/level/BotCommands.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <thread>

#include "gameplay/level/LevelComponents.h"
#include "gameplay/level/LevelSession.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "runtime/CommandLine.h"
#include "runtime/GlobalCache.h"

namespace tc {

namespace fs = std::filesystem;
using Entry = BotCommands::Entry;
using json = nlohmann::json;

namespace {

// A run that has not ended after this many fixed steps per attempt has stalled.
constexpr long kStepsPerAttempt = 2'000'000;

// Frames come at a display's pace; a fast run's 1 ms physics step then runs several times in
// each, as on a device, instead of every frame redrawing the whole level for one step.
constexpr float kFrameSeconds = 1.f / 60.f;

float FrameSeconds() { return std::max(kFrameSeconds, platform::Time::fixedDeltaTime); }

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Every attempt deals from its own seed, so an attempt plays alike in whichever worker.
uint64_t AttemptSeed(uint64_t seed, const LevelId& id, int64_t attempt) {
  return SplitMix(SplitMix(SplitMix(seed) ^ static_cast<uint64_t>(id.Hash())) ^
                  static_cast<uint64_t>(attempt + 1));
}

std::optional<json> ReadJson(const fs::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + " cannot be read";
    return std::nullopt;
  }
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    error = file.string() + " is not valid JSON";
    return std::nullopt;
  }
  return j;
}

// The level list of a chapter's levels scene: its Chapter component's "levels".
const json* ChapterLevels(const json& node) {
  if (node.is_object()) {
    if (node.value("type", "") == "Chapter" && node.contains("settings") &&
        node["settings"].contains("levels")) {
      return &node["settings"]["levels"];
    }
    for (const auto& [key, value] : node.items()) {
      if (const json* found = ChapterLevels(value)) return found;
    }
  } else if (node.is_array()) {
    for (const json& value : node) {
      if (const json* found = ChapterLevels(value)) return found;
    }
  }
  return nullptr;
}

json LevelFigures(const LevelResult& r) {
  return {{"type", static_cast<int32_t>(r.levelObjectiveType)},
          {"tiles", r.numberOfTiles},
          {"free", r.numberOfFreeTiles},
          {"size", {r.maxDepth, r.maxWidth, r.maxHeight}},
          {"specials",
           {r.specialTiles, r.flowerPairs, r.hiddenTiles, r.lockedTiles, r.rabbitTiles,
            r.freezingTiles, r.timerBonusTiles}}};
}

void ReadLevelFigures(const json& j, LevelResult& r) {
  r.levelObjectiveType = static_cast<LevelType>(j.at("type").get<int32_t>());
  r.numberOfTiles = j.at("tiles");
  r.numberOfFreeTiles = j.at("free");
  const json& size = j.at("size");
  r.maxDepth = size.at(0);
  r.maxWidth = size.at(1);
  r.maxHeight = size.at(2);
  const json& s = j.at("specials");
  r.specialTiles = s.at(0);
  r.flowerPairs = s.at(1);
  r.hiddenTiles = s.at(2);
  r.lockedTiles = s.at(3);
  r.rabbitTiles = s.at(4);
  r.freezingTiles = s.at(5);
  r.timerBonusTiles = s.at(6);
}

json AttemptsJson(const std::vector<BotAttempt>& attempts) {
  json list = json::array();
  for (const BotAttempt& a : attempts) {
    list.push_back({a.won, a.outOfTime, a.outOfMoves, a.timeSpendInSec, a.score});
  }
  return list;
}

void ReadAttempts(const json& list, std::vector<BotAttempt>& attempts) {
  for (const json& a : list) {
    attempts.push_back({a.at(0).get<bool>(), a.at(1).get<bool>(), a.at(2).get<bool>(),
                        a.at(3).get<int64_t>(), a.at(4).get<int32_t>()});
  }
}

void SetUp(BotSettings& s, const BotCommands::Args& args, int32_t attempts) {
  s.ignoreSpecialTiles = args.ignoreSpecial;
  s.favoreSpecialTiles = args.favorSpecial;
  s.disableChoreography = !args.choreography;
  s.numberOfAttempts = attempts;
  s.matchInterval = args.matchInterval;
  s.botSkill = args.skill;
}

// The whole row of a level from every attempt, in attempt order.
LevelResult MergeRow(const BotCommands::Args& args, const Entry& entry, const LevelResult& level,
                     const std::vector<BotAttempt>& attempts) {
  LevelResult row = level;
  row.levelId = entry.id;
  BotSettings settings;
  SetUp(settings, args, args.attempts);
  row.FillSettings(settings);
  BotTally tally;
  for (const BotAttempt& a : attempts) tally.Add(a);
  row.FillOutcome(tally);
  return row;
}

// A worker's share of the run: attempts [first, first + count) of one level.
struct Span {
  size_t level = 0;
  int32_t first = 0;
  int32_t count = 0;
};

// An attempt's cost grows with the tiles of its level, so each level weighs its tile count.
std::vector<int64_t> LevelWeights(const std::vector<Entry>& entries) {
  std::vector<int64_t> weights;
  for (const Entry& entry : entries) {
    std::string ignored;
    const auto level = ReadJson(entry.file, ignored);
    const json* layout = level && level->is_object() && level->contains("layout")
                             ? &(*level)["layout"]
                             : nullptr;
    weights.push_back(layout && layout->is_array() ? std::max<int64_t>(1, layout->size()) : 1);
  }
  return weights;
}

// Where worker `w` of `jobs` begins, as an index into every level's attempts laid end to end:
// the first attempt whose cost starts at or after w / jobs of the whole cost.
int64_t ShareBegin(const std::vector<int64_t>& weights, int32_t attempts, int32_t w,
                   int32_t jobs) {
  int64_t total = 0;
  for (int64_t weight : weights) total += weight * attempts;
  // Costs in units of 1 / jobs, so the bound is whole.
  const int64_t bound = total * w;
  int64_t before = 0;
  for (size_t level = 0; level < weights.size(); ++level) {
    const int64_t cost = weights[level] * attempts * jobs;
    if (bound < before + cost) {
      const int64_t step = weights[level] * jobs;
      const int64_t k = (bound - before + step - 1) / step;
      return static_cast<int64_t>(level) * attempts + k;
    }
    before += cost;
  }
  return static_cast<int64_t>(weights.size()) * attempts;
}

// Worker `w` of `jobs` takes one contiguous share of every level's attempts laid end to end,
// so it sets up one or two levels rather than every level of the case, and the shares cost
// alike.
std::vector<Span> WorkerSpans(const std::vector<int64_t>& weights, int32_t attempts, int32_t w,
                              int32_t jobs) {
  const int64_t begin = ShareBegin(weights, attempts, w, jobs);
  const int64_t end = ShareBegin(weights, attempts, w + 1, jobs);
  std::vector<Span> spans;
  for (int64_t at = begin; at < end;) {
    const int64_t level = at / attempts;
    const int64_t first = at % attempts;
    const int64_t count = std::min<int64_t>(attempts - first, end - at);
    spans.push_back({static_cast<size_t>(level), static_cast<int32_t>(first),
                     static_cast<int32_t>(count)});
    at += count;
  }
  return spans;
}

// One JSON line per span: the level's index, its figures and its attempts.
std::string WorkerOutput(const BotCommands::Args& args, const std::vector<Entry>& entries,
                         const std::vector<Span>& spans) {
  std::string out;
  for (const Span& span : spans) {
    LevelResult row;
    std::vector<BotAttempt> attempts;
    std::string error;
    json line;
    if (BotCommands::RunAttempts(args, entries[span.level], span.first, span.count, row,
                                 attempts, error)) {
      line = {{"index", span.level}, {"level", LevelFigures(row)},
              {"attempts", AttemptsJson(attempts)}};
    } else {
      line = {{"error", error}};
    }
    out += line.dump() + "\n";
  }
  return out;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The workers of a run, each writing its share to its own pipe. A fork of a process this size
// takes a while, so the workers fork one another, halving their range each time: the last
// one starts after a handful of forks instead of one fork per worker. Every process waits
// for the ones it forked; the exit status says whether all of them wrote their share.
int WorkerTree(const BotCommands::Args& args, const std::vector<Entry>& entries,
               const std::vector<int64_t>& weights, const std::vector<int>& writeEnds) {
  const int32_t jobs = static_cast<int32_t>(writeEnds.size());
  int32_t lo = 0;
  int32_t hi = jobs;
  std::vector<pid_t> children;
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    const pid_t pid = ::fork();
    // Without another process this one plays the whole range itself.
    if (pid < 0) break;
    if (pid == 0) {
      lo = mid;
      children.clear();
    } else {
      children.push_back(pid);
      hi = mid;
    }
  }
  for (int32_t w = 0; w < jobs; ++w) {
    if (w < lo || w >= hi) ::close(writeEnds[static_cast<size_t>(w)]);
  }
  bool ok = true;
  for (int32_t w = lo; w < hi; ++w) {
    const std::string out = WorkerOutput(args, entries, WorkerSpans(weights, args.attempts, w, jobs));
    ok = WriteAll(writeEnds[static_cast<size_t>(w)], out) && ok;
    ::close(writeEnds[static_cast<size_t>(w)]);
  }
  for (const pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok ? 0 : 1;
}

struct Worker {
  int fd = -1;
  std::string text;
};

}  // namespace

std::vector<Entry> BotCommands::Levels(const Args& args, std::string& error) {
  std::vector<Entry> entries;
  if (!args.levelFile.empty()) {
    if (!fs::exists(args.levelFile)) {
      error = args.levelFile.string() + ": no such file";
      return {};
    }
    entries.push_back({LevelId(LevelSession::kCase, 0), args.levelFile});
    return entries;
  }
  const auto caseId = EnumUtils::TryParse<CaseId>(args.caseName);
  if (!caseId) {
    error = "no case is named \"" + args.caseName + "\"";
    return {};
  }
  const auto config = ReadJson(args.dataDir / "config" / "game_config.json", error);
  if (!config) return {};
  json chapter;
  const json cases = config->value("cases", json::array());
  for (const json& c : cases) {
    if (c.value("id", -1) != static_cast<int32_t>(*caseId)) continue;
    const json chapters = c.value("chapters", json::array());
    if (args.chapter < 0 || args.chapter >= static_cast<int32_t>(chapters.size())) {
      error = args.caseName + " has no chapter " + std::to_string(args.chapter);
      return {};
    }
    chapter = chapters[static_cast<size_t>(args.chapter)];
  }
  if (!chapter.is_object()) {
    error = args.caseName + " is not in the game's configuration";
    return {};
  }
  const int32_t start = chapter.value("startLevelIndex", 0);
  const auto scene =
      ReadJson(args.dataDir / "scenes" / (chapter.value("levelsScene", "") + ".json"), error);
  if (!scene) return {};
  const json* levels = ChapterLevels(*scene);
  if (!levels || !levels->is_array()) {
    error = "the levels scene of " + args.caseName + " lists no levels";
    return {};
  }
  for (size_t i = 0; i < levels->size(); ++i) {
    const LevelId id(*caseId, start + static_cast<int32_t>(i));
    const std::string name = ToString(id);
    if (!args.levels.empty() &&
        std::find(args.levels.begin(), args.levels.end(), name) == args.levels.end()) {
      continue;
    }
    entries.push_back({id, args.dataDir / ((*levels)[i].get<std::string>() + ".json")});
  }
  for (const std::string& wanted : args.levels) {
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const Entry& e) { return ToString(e.id) == wanted; })) {
      error = wanted + " is not a level of " + args.caseName + " chapter " +
              std::to_string(args.chapter);
      return {};
    }
  }
  if (entries.empty()) error = args.caseName + " has no levels";
  return entries;
}

bool BotCommands::RunAttempts(const Args& args, const Entry& entry, int32_t first, int32_t count,
                              LevelResult& row, std::vector<BotAttempt>& attempts,
                              std::string& error) {
  // A throwaway profile: preferences in memory, no record, the player's files never opened.
  platform::ScopedMemoryPreferences prefs;
  platform::Random random(AttemptSeed(args.seed, entry.id, -1));
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  const float foundStep = platform::Time::fixedDeltaTime;
  bool ok = false;
  {
    platform::Engine engine(args.dataDir);
    LevelSession::Options options;
    options.levelFile = entry.file;
    LevelSession session(options);
    // The deal of each set-up after the first is that attempt's own.
    static const char kKey = 0;
    int setups = 0;
    bool started = false;
    EventManager::Subscribe<EvSetupLevel>(&kKey, &kKey, [&](const EvSetupLevel&) {
      random.Seed(AttemptSeed(args.seed, entry.id, setups == 0 ? -1 : first + setups - 1));
      ++setups;
    });
    EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey,
                                            [&](const EvLevelStarted&) { started = true; });
    LevelBot* bot = nullptr;
    if (session.Load(error)) {
      platform::GameObject* object = platform::GameObject::Create("LevelBot");
      engine.DontDestroyOnLoad(object);
      SetUp(*object->AddComponent<BotSettings>(), args, count);
      bot = object->AddComponent<LevelBot>();
      // A fast run skips the animations of its very first start too: the bot would skip them
      // from its first step on, and a worker pays this start for every level.
      if (!args.choreography) {
        EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
      }
      session.Start();
      const long limit = kStepsPerAttempt * (count + 2);
      long steps = 0;
      for (; !started && steps < limit; ++steps) engine.Frame(FrameSeconds());
      if (started) {
        bot->RunForLevel();
        for (; bot->IsRunning() && steps < limit; ++steps) engine.Frame(FrameSeconds());
      }
      if (!started) {
        error = ToString(entry.id) + " never started";
      } else if (bot->IsRunning()) {
        error = ToString(entry.id) + ": the run did not end";
      } else if (bot->levelResults.empty()) {
        error = ToString(entry.id) + ": the run stored no row";
      } else {
        row = bot->levelResults.back();
        attempts = bot->Attempts();
        ok = true;
      }
    }
    EventManager::Unsubscribe<EvSetupLevel>(&kKey, &kKey);
    EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  }
  platform::Time::fixedDeltaTime = foundStep;
  platform::Random::SetCurrent(previousRandom);
  return ok;
}

bool BotCommands::Run(const Args& args, std::vector<LevelResult>& rows, std::string& error) {
  const std::vector<Entry> entries = Levels(args, error);
  if (entries.empty()) return false;
  RegisterLevelComponents();
  int32_t jobs = args.jobs > 0 ? args.jobs : static_cast<int32_t>(std::thread::hardware_concurrency());
  const int64_t total = int64_t{args.attempts} * static_cast<int64_t>(entries.size());
  jobs = static_cast<int32_t>(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(1, total)));

  std::vector<Worker> workers(static_cast<size_t>(jobs));
  if (jobs == 1) {
    std::vector<Span> spans;
    for (size_t i = 0; i < entries.size(); ++i) spans.push_back({i, 0, args.attempts});
    workers[0].text = WorkerOutput(args, entries, spans);
  } else {
    const std::vector<int64_t> weights = LevelWeights(entries);
    // The files every worker reads are parsed here once, before forking: the workers share
    // the parsed templates instead of each parsing them again.
    {
      LevelResult unused;
      std::vector<BotAttempt> none;
      std::string ignored;
      RunAttempts(args, entries.front(), 0, 0, unused, none, ignored);
    }
    std::vector<int> writeEnds;
    for (Worker& worker : workers) {
      int fds[2];
      if (::pipe(fds) != 0) {
        error = std::string("no pipe for a worker: ") + std::strerror(errno);
        for (const Worker& w : workers) {
          if (w.fd >= 0) ::close(w.fd);
        }
        for (int fd : writeEnds) ::close(fd);
        return false;
      }
      worker.fd = fds[0];
      writeEnds.push_back(fds[1]);
    }
    const pid_t tree = ::fork();
    if (tree == 0) {
      for (const Worker& w : workers) ::close(w.fd);
      ::_exit(WorkerTree(args, entries, weights, writeEnds));
    }
    for (int fd : writeEnds) ::close(fd);
    if (tree < 0) {
      error = std::string("no worker process: ") + std::strerror(errno);
      for (const Worker& w : workers) ::close(w.fd);
      return false;
    }
    // Read every pipe as it fills, so no worker blocks on a full one.
    size_t open = workers.size();
    while (open > 0) {
      std::vector<pollfd> polls;
      for (const Worker& w : workers) {
        if (w.fd >= 0) polls.push_back({w.fd, POLLIN, 0});
      }
      if (::poll(polls.data(), polls.size(), -1) < 0) {
        if (errno == EINTR) continue;
        error = std::string("waiting for the workers: ") + std::strerror(errno);
        break;
      }
      for (const pollfd& p : polls) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Worker& w = *std::find_if(workers.begin(), workers.end(),
                                  [&](const Worker& x) { return x.fd == p.fd; });
        char buffer[65536];
        const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
        if (n > 0) {
          w.text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(w.fd);
          w.fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    while (::waitpid(tree, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) error = "a worker process failed";
    if (!error.empty()) return false;
  }

  // Each worker's lines, one per level it played; the attempts join in worker order, which
  // is attempt order.
  std::vector<std::optional<LevelResult>> levels(entries.size());
  std::vector<std::vector<BotAttempt>> attempts(entries.size());
  for (const Worker& worker : workers) {
    size_t begin = 0;
    for (size_t end; (end = worker.text.find('\n', begin)) != std::string::npos; begin = end + 1) {
      const json line = json::parse(worker.text.substr(begin, end - begin), nullptr, false);
      if (line.is_discarded() || !line.is_object()) {
        error = "a worker's results cannot be read";
        return false;
      }
      if (line.contains("error")) {
        error = line["error"].get<std::string>();
        return false;
      }
      const size_t index = line.at("index").get<size_t>();
      if (index >= entries.size()) {
        error = "a worker's results cannot be read";
        return false;
      }
      if (!levels[index]) ReadLevelFigures(line.at("level"), levels[index].emplace());
      ReadAttempts(line.at("attempts"), attempts[index]);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!levels[i] || attempts[i].size() != static_cast<size_t>(args.attempts)) {
      error = "a worker's results are incomplete";
      return false;
    }
    rows.push_back(MergeRow(args, entries[i], *levels[i], attempts[i]));
  }
  return true;
}

void BotCommands::Register(CommandLine& cli, const fs::path& defaultDataDir) {
  auto args = std::make_shared<Args>();
  args->dataDir = defaultDataDir;
  auto data = std::make_shared<std::string>(defaultDataDir.string());
  auto levelFile = std::make_shared<std::string>();
  CLI::App& bot = cli.AddCommand(
      "bot", "play levels many times by auto-play and print the balancing table", [&cli, args,
                                                                                 data, levelFile] {
        args->dataDir = *data;
        args->levelFile = *levelFile;
        if (args->caseName.empty() && args->levelFile.empty()) {
          cli.Err() << "tilecase bot: --case or --level-file is required\n";
          return 2;
        }
        std::vector<LevelResult> rows;
        std::string error;
        if (!Run(*args, rows, error)) {
          cli.Err() << "tilecase bot: " << error << "\n";
          return 1;
        }
        if (args->json) {
          for (const LevelResult& row : rows) cli.Out() << row.Json() << "\n";
        } else {
          cli.Out() << ResultTable(rows);
        }
        cli.Out().flush();
        return 0;
      });
  bot.add_option("--case", args->caseName, "the case whose chapter is played (TUT)")
      ->type_name("CASE");
  bot.add_option("--chapter", args->chapter, "the chapter of the case, from 0")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  bot.add_option("--level", args->levels, "only these levels of the chapter (TUT-003)")
      ->type_name("LEVEL");
  bot.add_option("--level-file", *levelFile, "a level file in place of a case")
      ->type_name("FILE");
  bot.add_option("--attempts", args->attempts, "runs per level")
      ->type_name("N")
      ->required()
      ->check(CLI::NonNegativeNumber);
  bot.add_option("--seed", args->seed, "the random seed")
      ->type_name("S")
      ->check(CommandLine::WholeNumber());
  bot.add_option("--match-interval", args->matchInterval, "milliseconds between two matches")
      ->type_name("MS")
      ->check(CLI::NonNegativeNumber);
  bot.add_option("--skill", args->skill, "the player skill of the run")->type_name("K");
  bot.add_flag("--ignore-special", args->ignoreSpecial, "every tile is basic");
  bot.add_flag("--favor-special", args->favorSpecial, "auto-play takes special tiles first");
  bot.add_flag("--choreography", args->choreography, "play every animation (slow)");
  bot.add_flag("--json", args->json, "one JSON object per row");
  bot.add_option("--jobs", args->jobs, "worker processes (default: one per core)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  bot.add_option("--data", *data, "the game's data folder")->type_name("DIR")->capture_default_str();
  bot.get_option("--case")->excludes(bot.get_option("--level-file"));
}

}  // namespace tc
