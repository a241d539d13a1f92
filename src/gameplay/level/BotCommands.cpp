#include "gameplay/level/BotCommands.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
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
#include "runtime/Progress.h"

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

// What the workers of a run share: per level, the next attempt nobody has taken yet and how
// many workers play it now; per worker, its process. It sits in memory shared by every
// worker, so whoever is free takes the next attempt, and a worker that started late or runs
// on a busy core does less.
class AttemptPool {
 public:
  // `shared`: in memory that forked workers share; Ready() says whether there was any.
  AttemptPool(size_t levels, int32_t attempts, size_t workers, bool shared)
      : levels_(levels), attempts_(attempts) {
    const size_t count = levels * 2 + workers;
    void* memory = nullptr;
    if (shared) {
      const size_t bytes = sizeof(std::atomic<int32_t>) * count;
      memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) return;
      bytes_ = bytes;
    } else {
      local_ = std::make_unique<std::atomic<int32_t>[]>(count);
      memory = local_.get();
    }
    counters_ = static_cast<std::atomic<int32_t>*>(memory);
    for (size_t i = 0; i < count; ++i) new (&counters_[i]) std::atomic<int32_t>(0);
  }
  bool Ready() const { return counters_ != nullptr; }
  ~AttemptPool() {
    if (bytes_ > 0) ::munmap(counters_, bytes_);
  }
  AttemptPool(const AttemptPool&) = delete;
  AttemptPool& operator=(const AttemptPool&) = delete;

  std::optional<int32_t> Take(size_t level) {
    if (Next(level).load() >= attempts_) return std::nullopt;
    const int32_t at = Next(level).fetch_add(1);
    if (at >= attempts_) return std::nullopt;
    if (progress_) progress_->Update(Started());
    return at;
  }
  int32_t Left(size_t level) const { return std::max(0, attempts_ - Next(level).load()); }
  std::atomic<int32_t>& Players(size_t level) { return counters_[levels_ + level]; }
  // The process of worker `w`, written by whoever forked it; 0 while it has none.
  std::atomic<int32_t>& Process(size_t w) { return counters_[levels_ * 2 + w]; }
  // Attempts handed out so far, over every level.
  int64_t Started() const {
    int64_t started = 0;
    for (size_t level = 0; level < levels_; ++level) started += attempts_ - Left(level);
    return started;
  }
  // Where a run that plays in this process shows how far it is; forked workers show nothing.
  void ShowIn(Progress* progress) { progress_ = progress; }

 private:
  std::atomic<int32_t>& Next(size_t level) const { return counters_[level]; }

  size_t levels_;
  int32_t attempts_;
  Progress* progress_ = nullptr;
  std::atomic<int32_t>* counters_ = nullptr;
  size_t bytes_ = 0;
  std::unique_ptr<std::atomic<int32_t>[]> local_;
};

// Joining a level costs a set-up worth several of its attempts: a worker joins one that
// others already play only while each of them still has that many left.
constexpr int32_t kAttemptsWorthASetUp = 4;

constexpr int kProgressMs = 250;

// The level a free worker plays next: one nobody plays yet, else the one with the most work
// left per player; none when the rest is better left to those who play it.
std::optional<size_t> NextLevel(AttemptPool& pool, const std::vector<int64_t>& weights) {
  std::optional<size_t> best;
  double bestWork = 0;
  for (size_t level = 0; level < weights.size(); ++level) {
    const int32_t left = pool.Left(level);
    if (left == 0) continue;
    const int32_t players = pool.Players(level).load();
    if (players == 0) return level;
    if (left < kAttemptsWorthASetUp * (players + 1)) continue;
    const double work = static_cast<double>(left) * static_cast<double>(weights[level]) /
                        static_cast<double>(players + 1);
    if (!best || work > bestWork) {
      best = level;
      bestWork = work;
    }
  }
  return best;
}

// One JSON line for the attempts of one level a worker played: the level's index and
// figures, the attempts and which attempt each is. `first` is the attempt already taken.
std::string PlayLevel(const BotCommands::Args& args, const Entry& entry, size_t level,
                      AttemptPool& pool, std::optional<int32_t> first, bool& ok) {
  pool.Players(level).fetch_add(1);
  LevelResult row;
  std::vector<BotAttempt> attempts;
  std::vector<int32_t> indices;
  std::string error;
  ok = BotCommands::RunAttempts(
      args, entry,
      [&]() -> std::optional<int32_t> {
        if (first) return std::exchange(first, std::nullopt);
        return pool.Take(level);
      },
      row, attempts, indices, error);
  pool.Players(level).fetch_sub(1);
  const json line = ok ? json{{"index", level},
                              {"level", LevelFigures(row)},
                              {"attempts", AttemptsJson(attempts)},
                              {"at", indices}}
                       : json{{"error", error}};
  return line.dump() + "\n";
}

// A worker's part of the run, from `level` on until nothing is left for it.
std::string WorkerOutput(const BotCommands::Args& args, const std::vector<Entry>& entries,
                         const std::vector<int64_t>& weights, AttemptPool& pool,
                         std::optional<size_t> level) {
  std::string out;
  for (bool ok = true; ok && level; level = NextLevel(pool, weights)) {
    if (const auto first = pool.Take(*level)) {
      out += PlayLevel(args, entries[*level], *level, pool, first, ok);
    }
  }
  return out;
}

// A lone worker plays every level in order, even one without attempts: its row still shows
// the level's figures.
std::string LoneWorkerOutput(const BotCommands::Args& args, const std::vector<Entry>& entries,
                             AttemptPool& pool) {
  std::string out;
  bool ok = true;
  for (size_t level = 0; ok && level < entries.size(); ++level) {
    out += PlayLevel(args, entries[level], level, pool, std::nullopt, ok);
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

// The workers of a run, each writing what it played to its own pipe. A fork takes a while,
// so the workers fork one another, halving their range each time: the last one starts after
// a handful of forks instead of one fork per worker. Each starts on the level its weighed
// share of the run begins in, so the first set-ups spread over the levels. A worker exits as
// soon as it has written, without waiting for the ones it forked: the run's own process
// takes them over and reaps them all (see Reap), so the exits overlap instead of each
// process's exit waiting on its children's. The exit status says whether it wrote it all.
int WorkerTree(const BotCommands::Args& args, const std::vector<Entry>& entries,
               const std::vector<int64_t>& weights, AttemptPool& pool,
               const std::vector<int>& writeEnds) {
  const int32_t jobs = static_cast<int32_t>(writeEnds.size());
  int32_t lo = 0;
  int32_t hi = jobs;
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    const pid_t pid = ::fork();
    // Without another process this one plays on for the whole range.
    if (pid < 0) break;
    if (pid == 0) {
      lo = mid;
    } else {
      pool.Process(static_cast<size_t>(mid)).store(pid);
      hi = mid;
    }
  }
  for (int32_t w = 0; w < jobs; ++w) {
    if (w != lo) ::close(writeEnds[static_cast<size_t>(w)]);
  }
  const size_t start = static_cast<size_t>(
      std::min<int64_t>(ShareBegin(weights, args.attempts, lo, jobs) / std::max(1, args.attempts),
                        static_cast<int64_t>(entries.size()) - 1));
  const std::string out = WorkerOutput(args, entries, weights, pool, start);
  const bool ok = WriteAll(writeEnds[static_cast<size_t>(lo)], out);
  ::close(writeEnds[static_cast<size_t>(lo)]);
  return ok ? 0 : 1;
}

// Waits for every worker of the tree whose first process is `root`; true when all of them
// exited with success. The run's process is their subreaper, so a worker whose forker has
// exited is its child: reaping in the order the workers were forked meets each forker first.
bool Reap(pid_t root, AttemptPool& pool, size_t jobs) {
  bool ok = true;
  for (size_t w = 0; w < jobs; ++w) {
    const pid_t pid = w == 0 ? root : pool.Process(w).load();
    if (pid <= 0) continue;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    ok = ok && got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// Makes this process the reaper of its orphaned descendants while it lives, and puts back
// what it was before.
class ScopedSubreaper {
 public:
  ScopedSubreaper() {
    ::prctl(PR_GET_CHILD_SUBREAPER, &was_);
    ok_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  }
  ~ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, was_); }
  ScopedSubreaper(const ScopedSubreaper&) = delete;
  ScopedSubreaper& operator=(const ScopedSubreaper&) = delete;
  bool Ok() const { return ok_; }

 private:
  int was_ = 0;
  bool ok_ = false;
};

struct Worker {
  int fd = -1;
  std::string text;
};

// The rows of a run from what its workers wrote: each worker's lines, one per level it
// played; every attempt goes to its place, so the rows read the attempts in attempt order
// whoever played them.
bool MergeWorkers(const BotCommands::Args& args, const std::vector<Entry>& entries,
                  const std::vector<Worker>& workers, std::vector<LevelResult>& rows,
                  std::string& error) {
  std::vector<std::optional<LevelResult>> levels(entries.size());
  std::vector<std::vector<std::optional<BotAttempt>>> attempts(
      entries.size(), std::vector<std::optional<BotAttempt>>(static_cast<size_t>(args.attempts)));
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
      std::vector<BotAttempt> played;
      ReadAttempts(line.at("attempts"), played);
      const auto at = line.at("at").get<std::vector<int32_t>>();
      if (index >= entries.size() || at.size() != played.size()) {
        error = "a worker's results cannot be read";
        return false;
      }
      if (!levels[index]) ReadLevelFigures(line.at("level"), levels[index].emplace());
      for (size_t k = 0; k < at.size(); ++k) {
        if (at[k] < 0 || at[k] >= args.attempts || attempts[index][static_cast<size_t>(at[k])]) {
          error = "a worker's results cannot be read";
          return false;
        }
        attempts[index][static_cast<size_t>(at[k])] = played[k];
      }
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<BotAttempt> ordered;
    for (const auto& a : attempts[i]) {
      if (a) ordered.push_back(*a);
    }
    if (!levels[i] || ordered.size() != static_cast<size_t>(args.attempts)) {
      error = "a worker's results are incomplete";
      return false;
    }
    rows.push_back(MergeRow(args, entries[i], *levels[i], ordered));
  }
  return true;
}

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

bool BotCommands::RunAttempts(const Args& args, const Entry& entry, const Claim& claim,
                              LevelResult& row, std::vector<BotAttempt>& attempts,
                              std::vector<int32_t>& indices, std::string& error) {
  // A throwaway profile: preferences in memory, no record, the player's files never opened.
  platform::ScopedMemoryPreferences prefs;
  platform::Random random(AttemptSeed(args.seed, entry.id, -1));
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  const float foundStep = platform::Time::fixedDeltaTime;
  bool ok = false;
  indices.clear();
  if (const auto first = claim()) indices.push_back(*first);
  {
    platform::Engine engine(args.dataDir);
    LevelSession::Options options;
    options.levelFile = entry.file;
    LevelSession session(options);
    BotSettings* settings = nullptr;
    // Set-up 0 is the opening start; set-up k plays the k-th attempt handed out, and the one
    // after the last attempt is the run's closing start. The bot reads its count again before
    // each attempt, so the next one is asked for while this one plays: a level whose attempts
    // are shared by several workers is played to the end by whoever is free.
    static const char kKey = 0;
    size_t setups = 0;
    bool started = false;
    EventManager::Subscribe<EvSetupLevel>(&kKey, &kKey, [&](const EvSetupLevel&) {
      const size_t k = setups++;
      if (k == 0 || k > indices.size()) {
        random.Seed(AttemptSeed(args.seed, entry.id, k == 0 ? -1 : -2));
        return;
      }
      random.Seed(AttemptSeed(args.seed, entry.id, indices[k - 1]));
      if (k == indices.size() && settings) {
        if (const auto next = claim()) {
          indices.push_back(*next);
          settings->numberOfAttempts = static_cast<int32_t>(indices.size());
        }
      }
    });
    EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey,
                                            [&](const EvLevelStarted&) { started = true; });
    LevelBot* bot = nullptr;
    if (session.Load(error)) {
      platform::GameObject* object = platform::GameObject::Create("LevelBot");
      engine.DontDestroyOnLoad(object);
      settings = object->AddComponent<BotSettings>();
      SetUp(*settings, args, static_cast<int32_t>(indices.size()));
      bot = object->AddComponent<LevelBot>();
      // A fast run skips the animations of its very first start too: the bot would skip them
      // from its first step on, and a worker pays this start for every level.
      if (!args.choreography) {
        EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
      }
      session.Start();
      const auto limit = [&] { return kStepsPerAttempt * static_cast<long>(indices.size() + 2); };
      long steps = 0;
      for (; !started && steps < limit(); ++steps) engine.Frame(FrameSeconds());
      if (started) {
        bot->RunForLevel();
        for (; bot->IsRunning() && steps < limit(); ++steps) engine.Frame(FrameSeconds());
      }
      if (!started) {
        error = ToString(entry.id) + " never started";
      } else if (bot->IsRunning()) {
        error = ToString(entry.id) + ": the run did not end";
      } else if (bot->levelResults.empty()) {
        error = ToString(entry.id) + ": the run stored no row";
      } else if (bot->Attempts().size() != indices.size()) {
        error = ToString(entry.id) + ": the run played " +
                std::to_string(bot->Attempts().size()) + " attempts of " +
                std::to_string(indices.size());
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

bool BotCommands::RunAttempts(const Args& args, const Entry& entry, int32_t first, int32_t count,
                              LevelResult& row, std::vector<BotAttempt>& attempts,
                              std::string& error) {
  int32_t next = first;
  std::vector<int32_t> indices;
  return RunAttempts(
      args, entry,
      [&]() -> std::optional<int32_t> {
        if (next >= first + count) return std::nullopt;
        return next++;
      },
      row, attempts, indices, error);
}

bool BotCommands::Run(const Args& args, std::vector<LevelResult>& rows, std::string& error) {
  const std::vector<Entry> entries = Levels(args, error);
  if (entries.empty()) return false;
  RegisterLevelComponents();
  int32_t jobs = args.jobs > 0 ? args.jobs : static_cast<int32_t>(std::thread::hardware_concurrency());
  const int64_t total = int64_t{args.attempts} * static_cast<int64_t>(entries.size());
  jobs = static_cast<int32_t>(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(1, total)));

  std::vector<Worker> workers(static_cast<size_t>(jobs));
  AttemptPool pool(entries.size(), args.attempts, workers.size(), jobs > 1);
  if (!pool.Ready()) {
    error = std::string("no shared memory for the workers: ") + std::strerror(errno);
    return false;
  }
  Progress progress("bot", "attempts", total);
  if (jobs == 1) {
    pool.ShowIn(&progress);
    workers[0].text = LoneWorkerOutput(args, entries, pool);
    return MergeWorkers(args, entries, workers, rows, error);
  }
  const std::vector<int64_t> weights = LevelWeights(entries);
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
  const ScopedSubreaper reaper;
  const pid_t tree = reaper.Ok() ? ::fork() : -1;
  if (tree == 0) {
    for (const Worker& w : workers) ::close(w.fd);
    ::_exit(WorkerTree(args, entries, weights, pool, writeEnds));
  }
  for (int fd : writeEnds) ::close(fd);
  if (tree < 0) {
    error = reaper.Ok() ? std::string("no worker process: ") + std::strerror(errno)
                        : std::string("cannot reap the worker processes: ") + std::strerror(errno);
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
    progress.Update(pool.Started());
    // The line moves on a few times a second while the workers play.
    if (::poll(polls.data(), polls.size(), kProgressMs) < 0) {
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
  // A pipe left open would keep its worker waiting to write.
  for (Worker& w : workers) {
    if (w.fd >= 0) ::close(std::exchange(w.fd, -1));
  }
  // The rows are merged while the workers exit; a failed worker outweighs what it left out.
  std::string mergeError;
  std::vector<LevelResult> merged;
  const bool read = error.empty() && MergeWorkers(args, entries, workers, merged, mergeError);
  if (!Reap(tree, pool, workers.size())) error = "a worker process failed";
  if (error.empty() && !read) error = mergeError;
  if (!error.empty()) return false;
  rows.insert(rows.end(), merged.begin(), merged.end());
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
