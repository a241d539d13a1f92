/*
 * Pins how level ids turn into text, hashes and JSON, and how the game's settings record is read,
 * chosen, searched and written back. Most tests feed JSON text through platform::FromJson or a
 * GameConfigController and then compare plain fields, so the literals show the accepted input
 * format. The GameConfigTest fixture cleans the shared EventManager around its tests and captures
 * the log, since some failures show up only as a log line or a tracked event. Two tests run an
 * Engine on the data directory and hold the built-in record against the scenes there. The last
 * tests cover the special-tile records, which fall back to built-in values, and the random draw of
 * a locked tile's turns.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/field/TileTypes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/sdk/Nimbrel.h"
#include "services/TrackingEvents.h"

namespace tc {
namespace {

TEST(LevelIdTest, TextFormNamesTheCaseAndCountsFromOne) {
  struct Case {
    LevelId id;
    const char* text;
  };
  // The index is stored from zero and printed plus one, padded to at least three digits: 11 gives
  // 012, while 999 gives 1000 and simply grows wider. A case number without a name, such as 7, is
  // printed as the number itself.
  const Case cases[] = {
      {{CaseId::RUV, 0}, "RUV-001"},
      {{CaseId::KZQ, 11}, "KZQ-012"},
      {{CaseId::CT_CT003, 0}, "CT-CT003-001"},
      {{CaseId::RUV, 999}, "RUV-1000"},
      {{CaseId::CT_ChristmasExpress, 0}, "CT-ChristmasExpress-001"},
      {{static_cast<CaseId>(7), 1}, "7-002"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToString(c.id), c.text);
}

TEST(LevelIdTest, EqualityAndHash) {
  // None is the pair of case None and index -1. Either half alone makes a different id, so code
  // must compare with the whole of None() and not test just the index.
  EXPECT_EQ(LevelId::None(), LevelId(CaseId::None, -1));
  EXPECT_NE(LevelId::None(), LevelId(CaseId::None, 0));
  EXPECT_NE(LevelId::None(), LevelId(CaseId::RUV, -1));
  EXPECT_NE(LevelId(CaseId::RUV, 3), LevelId(CaseId::KZQ, 3));
  // The hash is index + case number * 19999. KZQ counts as 1, so index 3 gives 20002; None counts
  // as 255, so its index of -1 gives 5099744.
  EXPECT_EQ(LevelId(CaseId::KZQ, 3).Hash(), 3 + 19999);
  EXPECT_EQ(LevelId::None().Hash(), -1 + 255 * 19999);
}

TEST(LevelIdTest, JsonKeepsTheCaseAsItsNumber) {
  LevelId id{CaseId::DUD, 4};
  // The enumerators' numbers are part of the stored format: DUD is written as 2 and 101 is read as
  // CT_CT001. Renumbering CaseId would make existing JSON point at other cases.
  EXPECT_EQ(platform::ToJson(id), platform::Json::parse(R"({"caseId": 2, "index": 4})"));
  LevelId read;
  platform::FromJson(platform::Json::parse(R"({"caseId": 101, "index": 9})"), read, "test");
  EXPECT_EQ(read, LevelId(CaseId::CT_CT001, 9));
}

class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { EventManager::CleanUp(); }
  // The lookup test below subscribes a handler that captures a local vector and does not
  // unsubscribe it itself, so the clean-up after the test matters as much as the one before it.
  void TearDown() override { EventManager::CleanUp(); }

  // Every field but these two keeps its default, which lets segmentName serve as the marker that
  // tells which record a controller is serving.
  static GameConfig WithVersion(int32_t version, std::string segment) {
    GameConfig c;
    c.version = version;
    c.segmentName = std::move(segment);
    return c;
  }

  // Collects lines over the whole test. A step that expects a line of its own has to call Clear
  // first, or a line from an earlier step would satisfy it.
  platform::LogCapture log;
};

TEST_F(GameConfigTest, TheRemoteRecordServesUnlessItsVersionIsLower) {
  struct Case {
    int local;
    int remote;
    const char* segment;
  };
  // A tie goes to the remote record: local 3 against remote 3 serves "remote", and only remote 2
  // leaves "local" in force.
  const Case cases[] = {{3, 3, "remote"}, {3, 4, "remote"}, {3, 2, "local"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    GameConfigController controller(WithVersion(c.local, "local"));
    EXPECT_EQ(controller.GetConfig().segmentName, "local");
    controller.ApplyRemoteText(R"({"version": )" + std::to_string(c.remote) +
                               R"(, "segmentName": "remote"})");
    // This holds for remote version 2 as well: a record with a lower version is still kept by the
    // controller, it is just not the one GetConfig returns.
    ASSERT_NE(controller.RemoteConfigOrNull(), nullptr);
    EXPECT_EQ(controller.GetConfig().segmentName, c.segment);
  }
}

TEST_F(GameConfigTest, ABrokenOrMissingUpdateKeepsTheLastGoodRecord) {
  GameConfigController controller(WithVersion(1, "local"));
  // Version 2 beats the local 1, so "first" is served from here on. The unknown key must be
  // skipped rather than make the whole record fail.
  controller.ApplyRemoteText(R"({"version": 2, "segmentName": "first", "unknownKey": [1, 2]})");
  EXPECT_TRUE(log.Contains("GameConfig.OnConfigUpdated updated succesfully. Version: 2"));

  // Three different failures: text that breaks off, a version of the wrong type, and an object
  // where the list of cases belongs. The last two are valid JSON and fail only while the fields
  // are being read, and even then the record already held must stay as it was.
  for (const char* text : {"{\"version\": ", R"({"version": "two"})", R"({"cases": {}})"}) {
    SCOPED_TRACE(text);
    log.Clear();
    controller.ApplyRemoteText(text);
    EXPECT_TRUE(log.Contains("Game Config parsing error ")) << text;
    EXPECT_EQ(controller.GetConfig().segmentName, "first");
  }
  log.Clear();
  // Empty text has its own message and is not reported as a parsing error, so the log tells an
  // absent config from a damaged one.
  controller.ApplyRemoteText("");
  EXPECT_TRUE(log.Contains("Game Config not found"));
  EXPECT_EQ(controller.GetConfig().segmentName, "first");
}

TEST_F(GameConfigTest, OnConfigUpdatedReadsGameVariablesFromThePublishingService) {
  class Native : public platform::INimbrelNative {
   public:
    std::string Call(std::string_view method, const nlohmann::json& args) override {
      // Method and arguments are joined into one string, so a single comparison below checks the
      // name, the argument and the fact that exactly one call was made.
      asked.push_back(std::string(method) + " " + args.dump());
      return R"({"version": 5, "isUpdateRequired": true})";
    }
    std::vector<std::string> asked;
  } native;
  // The native interface is process-wide and this one lives on the stack, so the previous pointer
  // is put back before the function ends. The controller is created and used between the two
  // calls.
  platform::INimbrelNative* previous = platform::Nimbrel::SetNative(&native);
  GameConfigController controller;
  controller.OnConfigUpdated();
  platform::Nimbrel::SetNative(previous);
  EXPECT_EQ(native.asked, std::vector<std::string>{R"(getConfigValue ["gameVariables"])"});
  EXPECT_TRUE(controller.GetConfig().isUpdateRequired);
}

TEST_F(GameConfigTest, LookupsFindTheFirstMatchAndReportMissingChapters) {
  GameConfig config;
  // Case 4 (TUT) and the bundle name both appear twice on purpose. The second entries must never
  // be found, which is what the "shadowed" scene and the second URL would reveal.
  platform::FromJson(platform::Json::parse(R"({
      "cases": [
        {"id": 4, "chapters": [{"levelsScene": "A"}, {"levelsScene": "B"}]},
        {"id": 4, "chapters": [{"levelsScene": "shadowed"}]}],
      "assetBundles": [
        {"bundleName": "ruv_levels_1", "androidUrl": "https://x/1"},
        {"bundleName": "ruv_levels_1", "androidUrl": "https://x/2"}]})"),
                     config, "test");
  std::vector<EvTrackError> tracked;
  EventManager::Subscribe<EvTrackError>(&tracked, &tracked,
                                        [&](const EvTrackError& e) { tracked.push_back(e); });

  ASSERT_NE(config.FindChapterDesc(CaseId::TUT, 1), nullptr);
  EXPECT_EQ(config.FindChapterDesc(CaseId::TUT, 1)->levelsScene, "B");
  // Successful lookups must not track anything; checking here, before the misses, keeps the count
  // of three below meaningful.
  EXPECT_TRUE(tracked.empty());
  // Three separate ways to miss: index 2 in a case with two chapters, a case that isn't listed,
  // and a negative index. Each returns null and sends one EvTrackError, whose message holds the
  // case name and the index as passed, counted from zero.
  EXPECT_EQ(config.FindChapterDesc(CaseId::TUT, 2), nullptr);
  EXPECT_EQ(config.FindChapterDesc(CaseId::RUV, 0), nullptr);
  EXPECT_EQ(config.FindChapterDesc(CaseId::TUT, -1), nullptr);
  ASSERT_EQ(tracked.size(), 3u);
  EXPECT_EQ(tracked[0].type, "Chapter not found");
  EXPECT_EQ(tracked[0].message, "Chapter desc not found TUT 2");
  EXPECT_EQ(tracked[1].message, "Chapter desc not found RUV 0");
  EXPECT_TRUE(tracked[0].details.empty());

  EXPECT_EQ(config.FindBundleDesc("ruv_levels_1")->androidUrl, "https://x/1");
  EXPECT_EQ(config.FindBundleDesc("RUV_Levels_1"), nullptr);  // exact, case-sensitive
  EXPECT_EQ(config.FindCaseDesc(CaseId::KZQ), nullptr);
}

// The authored record must read, and every scene it names must exist.
TEST_F(GameConfigTest, TheBuiltInRecordNamesExistingScenes) {
  // LoadBuiltIn takes no path, so the engine with the data directory is set up before it is
  // called.
  platform::Engine engine(TC_DATA_DIR);
  const GameConfig config = GameConfigController::LoadBuiltIn();
  // LoadBuiltIn returns a plain GameConfig with no error result, so the log is where a reading
  // problem would show.
  EXPECT_EQ(log.Count(platform::LogLevel::Error), 0);
  ASSERT_FALSE(config.cases.empty());
  const auto scene = [&](const std::string& name) {
    // Scene names in the record carry neither folder nor extension; both are added here to get the
    // data path.
    return engine.DataExists("scenes/" + name + ".json");
  };
  EXPECT_TRUE(scene(config.loaderSettings.gameSceneName));
  EXPECT_TRUE(scene(config.loaderSettings.challengeTrailsSceneName));
  ASSERT_NE(config.FindChapterDesc(CaseId::TUT, 0), nullptr);
  for (const CaseDesc& c : config.cases) {
    for (const ChapterDesc& chapter : c.chapters) {
      EXPECT_TRUE(scene(chapter.levelsScene)) << chapter.levelsScene;
      EXPECT_TRUE(scene(chapter.locationScene)) << chapter.locationScene;
    }
  }
}


// Spellings such as "challegeTrails" and "deleayInMin" are the keys the data uses. Changing one in
// the reader alone would quietly leave that field at its default, so the odd spelling has to stay.
TEST_F(GameConfigTest, EveryKeyIsReadAndWrittenAsSpelt) {
  GameConfig config;
  platform::FromJson(platform::Json::parse(R"({
      "secondsUnallowedToMakeLifeGifts": 5000000000,
      "challegeTrails": {"unlockDesc": {"expression": "a"}, "events": [{"id": 101}]},
      "localPushNotifications": [{"type": 2, "deleayInMin": 90, "frequencyInHrs": 4}],
      "rateTheApp": {"levels": [{"caseId": 4, "index": 5}], "minRate": 4},
      "featureUnlockConditions": [{"type": 1000, "expression": "", "conditions": []}],
      "timeBonusTileConfig": {"activationTimeInSec": 30, "warningTimeInSec": 8, "timeBonus": 10},
      "sharingSettings": {"picName": "share.png"},
      "milestones": ["application_started"]})"),
                     config, "test");
  // Five billion doesn't fit in 32 bits, so this field must stay 64 bits wide through parsing.
  EXPECT_EQ(config.secondsUnallowedToMakeLifeGifts, 5'000'000'000);
  EXPECT_EQ(config.challegeTrails.events.size(), 1u);
  ASSERT_EQ(config.localPushNotifications.size(), 1u);
  EXPECT_EQ(config.localPushNotifications[0].deleayInMin, 90);
  ASSERT_EQ(config.rateTheApp.levels.size(), 1u);
  EXPECT_EQ(config.rateTheApp.levels[0], LevelId(CaseId::TUT, 5));
  EXPECT_EQ(config.timeBonusTileConfig.timeBonus, 10);
  EXPECT_EQ(config.sharingSettings.picName, "share.png");

  const platform::Json written = platform::ToJson(config);
  // Several of these keys, "version" and "facebookReward" among them, are absent from the input
  // above: the writer puts out fields that hold their defaults too.
  for (const char* key : {"version", "facebookReward", "refillTimerSecondsCount", "flowerTileConfig",
                          "tileScoreSettings", "lightningPairsCount", "powerUps", "challegeTrails",
                          "iosStoreUrl", "freePurchaseItems", "featureUnlockConditions",
                          "loaderSettings", "sharingSettings", "milestones", "rewardAdConfig"}) {
    EXPECT_TRUE(written.contains(key)) << key;
  }
  EXPECT_EQ(written["localPushNotifications"][0]["deleayInMin"], 90);
  // Reading the written text and writing it again must give the same JSON. A key that writer and
  // reader spell differently would lose its value on the way, so a delay of 90 minutes would come
  // back as the default and the two texts would differ.
  GameConfig again;
  platform::FromJson(written, again, "again");
  EXPECT_EQ(platform::ToJson(again), written);
}

// A remote record without (or with null for) its records and lists keeps the defaults.
TEST_F(GameConfigTest, MissingOrNullRecordsKeepTheirDefaults) {
  // Both texts must be accepted, one leaving the keys out and the other setting them to null. A
  // null must neither count as a type error nor overwrite a default with zero.
  for (const char* text :
       {R"({"version": 2})",
        R"({"version": 2, "powerUps": null, "rateTheApp": null, "cases": null,
            "rewardAdConfig": null, "segmentName": null, "milestones": null})"}) {
    SCOPED_TRACE(text);
    GameConfigController controller;
    controller.ApplyRemoteText(text);
    // If the text is refused there is no remote record, and the last log line is printed to say
    // why.
    ASSERT_NE(controller.RemoteConfigOrNull(), nullptr) << log.Lines().back().text;
    const GameConfig& config = controller.GetConfig();
    EXPECT_EQ(config.version, 2);
    EXPECT_EQ(config.powerUps.timeBoostAmount, 60);
    EXPECT_EQ(config.powerUps.hintDelay, 8);
    EXPECT_EQ(config.rewardAdConfig.shopVideoDelayInSeconds, 86400);
    EXPECT_TRUE(config.rateTheApp.levels.empty());
    EXPECT_TRUE(config.cases.empty());
    // Searching an empty list of cases gives null, so callers need no check of their own before
    // the lookup.
    EXPECT_EQ(config.FindCaseDesc(CaseId::TUT), nullptr);
  }
}

TEST_F(GameConfigTest, TileScoreIsTheFirstMatchingEntry) {
  GameConfig config;
  // Each entry is a type and two scores: the first is returned for false, the second for true, so
  // Basic gives 50 or 80. The second Basic entry, with 10 and 10, must never be reached.
  config.tileScoreSettings = {{TileType::Basic, 50, 80}, {TileType::Basic, 10, 10},
                              {TileType::Flower, 70, 90}};
  EXPECT_EQ(config.GetTileScore(TileType::Basic, true), 80);
  EXPECT_EQ(config.GetTileScore(TileType::Basic, false), 50);
  EXPECT_EQ(config.GetTileScore(TileType::Flower, true), 90);
  EXPECT_FALSE(log.Contains("Score not found"));
  // A type without an entry scores 0 and logs its name. The check that nothing was logged has to
  // come before this call, because the capture isn't cleared in between.
  EXPECT_EQ(config.GetTileScore(TileType::Rabbit, false), 0);
  EXPECT_TRUE(log.Contains("Score not found for tile type Rabbit"));

  EXPECT_EQ(config.GetTotalStarCountForCase(CaseId::DUD), 0);
  EXPECT_TRUE(log.Contains("Case desc not found DUD"));
}

TEST_F(GameConfigTest, TheBuiltInRecordCanPlayTheTutorial) {
  platform::Engine engine(TC_DATA_DIR);
  const GameConfig config = GameConfigController::LoadBuiltIn();
  // Walking the table of names means that a tile type added there without a score in the built-in
  // record fails here. The score must be above 0 because 0 is also what a missing entry returns.
  for (const auto& [type, name] : kTileTypeNames) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_GT(config.GetTileScore(type, false), 0);
    EXPECT_GT(config.GetTileScore(type, true), 0);
    EXPECT_FALSE(log.Contains("Score not found"));
  }
  // Pairs of activation and warning time for the four tiles with a countdown. They must satisfy
  // activation > warning > 1, the same bounds that make the reader drop a record in
  // SpecialTileRecordsTest.
  const std::pair<int32_t, int32_t> timings[] = {
      {config.flowerTileConfig.activationTimeInSec, config.flowerTileConfig.warningTimeInSec},
      {config.rabbitTileConfig.activationTimeInSec, config.rabbitTileConfig.warningTimeInSec},
      {config.freezingTileConfig.activationTimeInSec, config.freezingTileConfig.warningTimeInSec},
      {config.timeBonusTileConfig.activationTimeInSec, config.timeBonusTileConfig.warningTimeInSec}};
  for (const auto& [activation, warning] : timings) {
    EXPECT_GT(activation, warning);
    EXPECT_GT(warning, 1);
  }
  EXPECT_GE(config.lockedTileConfig.maxTurnsCount, config.lockedTileConfig.minTurnsCount);

  // Every start opens the map, a new profile's too: the tutorial's first run begins there.
  bool mapFirst = false;
  for (const UnlockConfig& u : config.featureUnlockConditions) {
    // This assigns rather than accumulates, so with several entries of type 1000 the last one
    // decides. Read as logic, "A & ! A" can't be true for either value of A.
    if (u.type == static_cast<ConsumableType>(1000)) mapFirst = u.expression == "A & ! A";
  }
  EXPECT_TRUE(mapFirst);

  const CaseDesc* tutorial = config.FindCaseDesc(CaseId::TUT);
  ASSERT_NE(tutorial, nullptr);
  ASSERT_FALSE(tutorial->chapters.empty());
  EXPECT_EQ(tutorial->chapters[0].startLevelIndex, 0);
  EXPECT_EQ(tutorial->levelsCount, 6);
  // Three stars a level, so the six tutorial levels add up to 18. Changing the number of levels
  // means changing both fields in the record.
  EXPECT_EQ(tutorial->totalStarsCount, 3 * tutorial->levelsCount);
  std::string error;
  const auto scene = engine.ReadData("scenes/" + tutorial->chapters[0].levelsScene + ".json", &error);
  ASSERT_TRUE(scene) << error;
  // The level list is reached by position, as the first component of the scene's first object.
  // Reordering the scene breaks this path even if the levels are unchanged. Their number has to
  // agree with levelsCount above.
  const auto levels =
      platform::Json::parse(*scene)["objects"][0]["components"][0]["settings"]["levels"];
  EXPECT_EQ(levels.size(), 6u);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// These tests only parse records, so the fixture captures the log and leaves the EventManager
// alone.
class SpecialTileRecordsTest : public ::testing::Test {
 protected:
  platform::LogCapture log;
};

// A record that would give a countdown no length, a warning past its end or negative counts
// is replaced by the built-in one, and the log says which.
TEST_F(SpecialTileRecordsTest, ABrokenOrMissingRecordKeepsTheBuiltInOne) {
  struct Case {
    const char* text;
    const char* record;
  };
  // One broken rule per entry: a countdown of 0, a warning of 5 that equals its activation time, a
  // warning of 1 where more than 1 is needed, a negative bonus, a lower bound of 6 above an upper
  // bound of 3, and a negative pair count.
  const Case cases[] = {
      {R"({"flowerTileConfig": {"activationTimeInSec": 0, "warningTimeInSec": 0}})", "flowerTileConfig"},
      {R"({"rabbitTileConfig": {"activationTimeInSec": 5, "warningTimeInSec": 5}})", "rabbitTileConfig"},
      {R"({"freezingTileConfig": {"activationTimeInSec": 20, "warningTimeInSec": 1}})", "freezingTileConfig"},
      {R"({"timeBonusTileConfig": {"activationTimeInSec": 20, "warningTimeInSec": 5, "timeBonus": -4}})",
       "timeBonusTileConfig"},
      {R"({"lockedTileConfig": {"minTurnsCount": 6, "maxTurnsCount": 3}})", "lockedTileConfig"},
      {R"({"flowerTileConfig": {"addedPairsCountOnActivation": -1}})", "flowerTileConfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log.Clear();
    GameConfig config;
    platform::FromJson(platform::Json::parse(c.text), config, "test");
    EXPECT_TRUE(log.Contains(c.record)) << "the log names the record";
    GameConfig builtIn;
    // The whole settings are compared, so the broken record must end up with built-in values
    // throughout and its neighbours must be untouched.
    EXPECT_EQ(platform::ToJson(config), platform::ToJson(builtIn));
  }

  GameConfig none;
  platform::FromJson(platform::Json::parse("{}"), none, "test");
  EXPECT_EQ(none.flowerTileConfig.activationTimeInSec, 20) << "no record: no zero-length countdown";
  EXPECT_GT(none.freezingTileConfig.warningTimeInSec, 1);
  EXPECT_GT(none.timeBonusTileConfig.activationTimeInSec, none.timeBonusTileConfig.warningTimeInSec);

  GameConfig good;
  // 9 > 3 > 1 satisfies the time rule, and a count of 0 is allowed; only negative counts are
  // refused.
  platform::FromJson(platform::Json::parse(
                         R"({"rabbitTileConfig": {"activationTimeInSec": 9, "warningTimeInSec": 3,
                                                  "affectedPairsCountOnMatch": 0}})"),
                     good, "test");
  EXPECT_EQ(good.rabbitTileConfig.activationTimeInSec, 9) << "a sound record is kept";
  EXPECT_EQ(good.rabbitTileConfig.affectedPairsCountOnMatch, 0);
}

TEST(LockedTileConfigTest, TurnsAreDrawnFromTheLowerBoundUpToButNotTheUpper) {
  platform::Random random(5);
  // GetTurnsCount draws from the current generator, so a local one is installed here and taken out
  // again before it goes out of scope. The fixed seed makes the 200 draws the same on every run,
  // so the test can't fail by chance.
  platform::Random* previous = platform::Random::SetCurrent(&random);
  std::set<int32_t> seen;
  const LockedTileConfig config{2, 5};
  for (int i = 0; i < 200; ++i) seen.insert(config.GetTurnsCount());
  // The upper bound is left out: {2, 5} gives 2, 3 or 4. By that rule equal bounds would leave
  // nothing to draw from, so {4, 4} is a case of its own and gives 4.
  EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4}));
  EXPECT_EQ((LockedTileConfig{4, 4}).GetTurnsCount(), 4) << "equal bounds give the lower";
  platform::Random::SetCurrent(previous);
}

}  // namespace
}  // namespace tc
