/*
 * Checks the bot that plays levels by itself, from its sums up to batches shared among worker
 * processes. The tally and table tests work on plain values. The LevelBotTest fixture runs a real
 * session frame by frame, with a bot object that survives scene loads and restarts the level until
 * its attempts are used up, and follows it through recorded start and completion events. The
 * BotCommand tests play tutorial levels from the data directory and require equal results whatever
 * the tested number of workers or order of attempts.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "runtime/Choreography.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/BotCommands.h"
#include "gameplay/level/LevelBot.h"
#include "gameplay/level/LevelComponents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/profile/ProfileComponents.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "runtime/GlobalCache.h"

namespace tc {
namespace {

using testing::Recorder;

// A won attempt can also carry outOfTime: the time ran out once and the level was still won
// afterwards.
BotAttempt Won(int64_t seconds, int32_t score, bool outOfTime = false) {
  return {true, outOfTime, false, seconds, score};
}
const BotAttempt kOutOfMoves{false, false, true, 0, 0};
const BotAttempt kOutOfTime{false, true, false, 0, 0};
// With no flag set, this is neither a win nor a failure, which is how the tally recognises a quit.
const BotAttempt kQuit{false, false, false, 0, 0};

struct TallyCase {
  const char* name;
  std::vector<BotAttempt> attempts;
  float rate;
  int32_t failed;
  float time;
  float score;
};

TEST(LevelBotTally, CountsAndAveragesFollowTheAttempts) {
  // The rate is wins over wins plus failures, not over attempts, so a win and a quit give 100. A
  // win after a time-out adds one to each side, giving 50 from a single attempt. Time and score
  // are averaged over the wins alone: 10 and 20 seconds give 15. With no attempts everything is 0
  // instead of a division by zero.
  const TallyCase cases[] = {
      {"no attempts", {}, 0.f, 0, 0.f, 0.f},
      {"all won", {Won(10, 1000), Won(20, 3000)}, 100.f, 0, 15.f, 2000.f},
      {"won and out of moves", {Won(10, 1000), kOutOfMoves}, 50.f, 1, 10.f, 1000.f},
      {"a quit counts only as an attempt", {Won(10, 1000), kQuit}, 100.f, 0, 10.f, 1000.f},
      {"time-out then win counts both", {Won(10, 1000, true)}, 50.f, 1, 10.f, 1000.f},
      // A lost time-out does not drag the average of the won runs down.
      {"a lost time-out", {Won(10, 1000), kOutOfTime}, 50.f, 1, 10.f, 1000.f},
  };
  for (const TallyCase& c : cases) {
    SCOPED_TRACE(c.name);
    BotTally tally;
    for (const BotAttempt& a : c.attempts) tally.Add(a);
    EXPECT_EQ(tally.attemptsCount, static_cast<int32_t>(c.attempts.size()));
    EXPECT_FLOAT_EQ(tally.SuccessRate(), c.rate);
    EXPECT_EQ(tally.FailedCount(), c.failed);
    EXPECT_FLOAT_EQ(tally.Time(), c.time);
    EXPECT_FLOAT_EQ(tally.Score(), c.score);
  }
}

TEST(LevelBotTable, HeaderAndRowsAreTheSemicolonTable) {
  LevelResult row;
  row.levelId = LevelId(CaseId::RUV, 0);
  row.numberOfTiles = 24;
  row.maxDepth = 2;
  row.time = 12.5f;
  // Chosen to pin the number format: 100/3 is printed with seven significant digits, while 12.5
  // and 100 get no trailing zeros. The maxDepth of 2 set above appears in the layersCount column.
  row.score = 100.f / 3.f;
  row.successRate = 100.f;
  row.favoreSpecialTiles = true;
  const std::string text = ResultTable({row});
  EXPECT_EQ(text,
            "levelId; levelObjectiveType; numberOfTiles; levelGenerationSetting; "
            "numberOfFreeTiles; layersCount; maxWidth; maxHeight; specialTiles; flowerPairs; "
            "hiddenTiles; lockedTiles; rabbitTiles; freezingTiles; timerBonusTiles; "
            "ignoreSpecialTiles; favoreSpecialTiles; disableChoreography; numberOfAttempts; "
            "matchTime; time; score; successRate; successCount; failedCount; outOfMovesCount; "
            "outOfTimeCount\n"
            "RUV-001; Classic; 24; ; 0; 2; 0; 0; 0; 0; 0; 0; 0; 0; 0; False; True; False; 0; 0; "
            "12.5; 33.33333; 100; 0; 0; 0; 0\n");
}

// The bot in the game scene with one level: it restarts the level itself.
class LevelBotTest : public testing::GameDataWorld {
 protected:
  void TearDown() override {
    // The session goes first, while the world it was loaded into still exists.
    session.reset();
    GameDataWorld::TearDown();
  }

  // Returns once the first level has started, with the bot present but idle. That level doesn't
  // belong to any run, so tests that count starts have to include it.
  LevelBot& Start(nlohmann::json level, int attempts, bool fast = true) {
    LevelSession::Options options;
    options.levelData = std::move(level);
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    EXPECT_TRUE(session->Load(error)) << error;
    platform::GameObject* object = platform::GameObject::Create("LevelBot");
    // Restarting the level loads a scene again, which would otherwise destroy the bot in the
    // middle of its run.
    engine->DontDestroyOnLoad(object);
    BotSettings* settings = object->AddComponent<BotSettings>();
    settings->numberOfAttempts = attempts;
    settings->disableChoreography = fast;
    LevelBot* bot = object->AddComponent<LevelBot>();
    session->Start();
    Until([&] { return starts.size() >= 1; });
    return *bot;
  }
  bool Until(const std::function<bool()>& done, int limit = 200000) {
    // The step is read anew for every frame because a run may change fixedDeltaTime while it
    // lasts. The limit turns a run that never ends into a failed test instead of a hang.
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(platform::Time::fixedDeltaTime);
    return done();
  }
  // Puts the tiles side by side, each two cells wide: four tiles stand at x = 1, 3, 5 and 7 in a
  // field 8 cells wide. Only the first and last are unblocked, hence the two free tiles expected
  // in the result row.
  static nlohmann::json Row(int count) {
    nlohmann::json layout = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
      layout.push_back({{"cell", {2 * i + 1, 1, 0}}, {"blocked", i > 0 && i < count - 1}});
    }
    return {{"fieldCellSize", {2 * count, 2, 1}},
            {"layout", layout},
            {"scoresForStars", {100, 200, 300}},
            {"tileSetSettings", "field/symbols/starter"},
            {"fieldGenerationSettings", "field/generation/easy"}};
  }

  Recorder<EvLevelStarted> starts;
  Recorder<EvLevelCompleted> results;
  std::unique_ptr<LevelSession> session;
};

TEST_F(LevelBotTest, ARunPlaysItsLevelAsOftenAsAskedAndEndsAtTheNextStart) {
  const float step = platform::Time::fixedDeltaTime;
  LevelBot& bot = Start(Row(4), 3);
  bot.RunForLevel();
  EXPECT_TRUE(bot.IsRunning());
  ASSERT_TRUE(Until([&] { return !bot.IsRunning(); }));
  EXPECT_EQ(bot.Attempts().size(), 3u);
  // The level before the run (quit), three attempts, and the start the run ends at.
  EXPECT_EQ(starts.size(), 5u);
  // The first completion recorded is the level that was already open when RunForLevel was called.
  // The bot quits it, and it must not count among the three attempts.
  EXPECT_EQ(results.events.front().failReason, LevelFailReason::Quit);
  ASSERT_EQ(bot.levelResults.size(), 1u);
  const LevelResult& row = bot.levelResults.front();
  EXPECT_EQ(row.numberOfAttempts, 3);
  EXPECT_EQ(row.successCount + row.failedCount, 3);
  EXPECT_EQ(row.numberOfTiles, 4);
  EXPECT_EQ(row.numberOfFreeTiles, 2);
  // What the run changed comes back as it was found.
  EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime, step);
  EXPECT_FALSE(SkipChoreographies());

  // Replaces the clipboard for this scope, so the test neither needs nor alters the real one.
  platform::ScopedRecordingClipboard clipboard;
  bot.CopyResultToClipboard();
  EXPECT_EQ(platform::IClipboard::Current().GetText(), ResultTable(bot.levelResults));
}

TEST_F(LevelBotTest, NoAttemptsQuitsTheLevelAndStoresARowOfZeros) {
  LevelBot& bot = Start(Row(4), 0);
  bot.RunForLevel();
  ASSERT_TRUE(Until([&] { return !bot.IsRunning(); }));
  ASSERT_EQ(bot.levelResults.size(), 1u);
  const LevelResult& row = bot.levelResults.front();
  EXPECT_EQ(row.successCount + row.failedCount + row.outOfTimeCount, 0);
  // With no wins and no failures there is nothing to divide by, and the rate must come out as 0.
  EXPECT_EQ(row.successRate, 0.f);
  // One start from before the run and one at which the run ends, with no attempt in between.
  EXPECT_EQ(starts.size(), 2u);
}

TEST_F(LevelBotTest, WithChoreographiesARunEndsThoughNoEndWindowOpens) {
  LevelBot& bot = Start(Row(4), 2, false);
  bot.RunForLevel();
  // Choreographies are left on here, so attempts take more frames and the limit is doubled.
  ASSERT_TRUE(Until([&] { return !bot.IsRunning(); }, 400000));
  EXPECT_EQ(bot.Attempts().size(), 2u);
}

TEST_F(LevelBotTest, WhileRunningItAnswersTheEditorOptions) {
  LevelBot& bot = Start(Row(4), 1);
  SyncEditorModeOptions before;
  // The broadcast hands back the request after subscribers have had a chance to fill it in. With
  // no run going nobody does, and the default of false remains.
  EXPECT_FALSE(EventManager::SyncBroadcast(before).enabled);
  bot.RunForLevel();
  SyncEditorModeOptions during;
  EXPECT_TRUE(EventManager::SyncBroadcast(during).enabled);
  ASSERT_TRUE(Until([&] { return !bot.IsRunning(); }));
}

TEST(BotCommand, TheTableIsTheSameForEveryNumberOfWorkers) {
  // The game scene holds the feature rules, as in the game itself.
  RegisterProfileComponents();
  BotCommands::Args args;
  args.caseName = "TUT";
  args.levels = {"TUT-001", "TUT-003"};
  args.attempts = 5;
  args.seed = 9;
  args.dataDir = TC_DATA_DIR;
  std::vector<std::string> tables;
  // One worker is the reference; with two and five the attempts are divided among processes. Rows
  // must still come back in the order the levels were asked for.
  for (int jobs : {1, 2, 5}) {
    args.jobs = jobs;
    std::vector<LevelResult> rows;
    std::string error;
    ASSERT_TRUE(BotCommands::Run(args, rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ToString(rows[1].levelId), "TUT-003");
    EXPECT_EQ(rows[0].successCount + rows[0].failedCount, 5);
    tables.push_back(ResultTable(rows));
    // Every worker was reaped, the ones forked by other workers too, and this process no
    // longer takes over orphans.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << jobs << " workers";
    EXPECT_EQ(errno, ECHILD);
    // Starts at a value the kernel doesn't report, so the check for 0 can't pass unless prctl
    // filled it in.
    int subreaper = -1;
    ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
    EXPECT_EQ(subreaper, 0);
  }
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_EQ(tables[0], tables[2]);
}

// Workers take attempts as they come free, so one worker may play attempts 4, 1 and 5 of a
// level: each must play exactly as in a run of every attempt in order.
TEST(BotCommand, AnAttemptPlaysAlikeInWhicheverOrderItIsTaken) {
  RegisterProfileComponents();
  RegisterLevelComponents();
  BotCommands::Args args;
  args.caseName = "TUT";
  args.levels = {"TUT-003"};
  args.attempts = 6;
  args.seed = 9;
  args.dataDir = TC_DATA_DIR;
  std::string error;
  const std::vector<BotCommands::Entry> entries = BotCommands::Levels(args, error);
  ASSERT_EQ(entries.size(), 1u) << error;
  LevelResult row;
  std::vector<BotAttempt> inOrder;
  // Plays attempts 0 to 5 in order as the reference. Position and attempt number agree in this
  // list, which the comparison below relies on.
  ASSERT_TRUE(BotCommands::RunAttempts(args, entries[0], 0, 6, row, inOrder, error)) << error;
  ASSERT_EQ(inOrder.size(), 6u);

  std::vector<int32_t> handedOut = {4, 1, 5};
  size_t next = 0;
  std::vector<BotAttempt> taken;
  std::vector<int32_t> indices;
  // This overload asks the callback for the next attempt number until it gets nullopt, and returns
  // the numbers in indices beside the results.
  ASSERT_TRUE(BotCommands::RunAttempts(
      args, entries[0],
      [&]() -> std::optional<int32_t> {
        if (next == handedOut.size()) return std::nullopt;
        return handedOut[next++];
      },
      row, taken, indices, error))
      << error;
  EXPECT_EQ(indices, handedOut);
  ASSERT_EQ(taken.size(), handedOut.size());
  const auto same = [](const BotAttempt& a, const BotAttempt& b) {
    return a.won == b.won && a.outOfTime == b.outOfTime && a.outOfMoves == b.outOfMoves &&
           a.timeSpendInSec == b.timeSpendInSec && a.score == b.score;
  };
  for (size_t k = 0; k < taken.size(); ++k) {
    // Results come in the order played, so taken[0] is attempt 4 and is compared with inOrder[4],
    // not inOrder[0].
    EXPECT_TRUE(same(taken[k], inOrder[static_cast<size_t>(handedOut[k])])) << "attempt " << k;
  }
  // The seed plays both outcomes, so a wrong deal would show.
  EXPECT_TRUE(std::any_of(inOrder.begin(), inOrder.end(), [](const BotAttempt& a) { return a.won; }));
  EXPECT_TRUE(std::any_of(inOrder.begin(), inOrder.end(), [](const BotAttempt& a) { return !a.won; }));
}

TEST(BotCommand, UnknownCasesAndLevelsAreRefused) {
  BotCommands::Args args;
  args.dataDir = TC_DATA_DIR;
  std::string error;
  args.caseName = "XYZ";
  // A refusal is an empty list plus an error that repeats the unknown name, so the user can see
  // which argument was wrong.
  EXPECT_TRUE(BotCommands::Levels(args, error).empty());
  EXPECT_NE(error.find("XYZ"), std::string::npos);
  args.caseName = "TUT";
  args.levels = {"TUT-009"};
  EXPECT_TRUE(BotCommands::Levels(args, error).empty());
  EXPECT_NE(error.find("TUT-009"), std::string::npos);
  args.levels = {};
  // With no levels named, the chapter alone selects, and one that the case doesn't have gives an
  // empty list as well. The error string still holds the previous text, so only the list is
  // checked.
  args.chapter = 3;
  EXPECT_TRUE(BotCommands::Levels(args, error).empty());
}

}  // namespace
}  // namespace tc
