/*
 * Broadcasts game events and checks what the two analytics controllers make of them. The fixture
 * puts an in-memory publishing service behind Nimbrel and adds both controllers to one object, so
 * a single broadcast can produce records on the "publishing", "engine" and "attribution" channels
 * of one recording sink. Tests then read the newest payload by event name, or the ordered list of
 * names on a channel. The event manager, Nimbrel and the clock are global state, so they are reset
 * before the controllers exist. The last tests cover the purchase token's redaction and the
 * purchase date's text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/StoryEvents.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/services/AnalyticsSinks.h"
#include "services/AnalyticsControllers.h"
#include "services/TrackingEvents.h"

namespace tc {
namespace {

using nlohmann::json;
using platform::GameObject;
using platform::Nimbrel;
using platform::RecordingSink;
using platform::TrackedEvent;

// Both controllers over the publishing service's stand-in; every event lands in a recording sink.
class AnalyticsTest : public ::testing::Test {
 protected:
  // The service is opened before it is installed, and the controllers come last, after the global
  // state has been reset. If Open fails, the assertion leaves SetUp at once and the test body is
  // skipped, but TearDown still runs, with previous_ still null.
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    platform::Time::Reset();
    ASSERT_TRUE(service.Open(platform::NimbrelStore::kMemory, TC_DATA_DIR, nullptr));
    previous_ = Nimbrel::SetNative(&service);
    GameObject* app = GameObject::Create("analytics");
    app->AddComponent<NimbrelAnalyticsController>();
    app->AddComponent<EngineAnalyticsController>();
  }
  // The native pointer goes back first because service is a member of this fixture: left
  // installed, it would dangle once the test object is destroyed.
  void TearDown() override {
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
    EventManager::CleanUp();
  }
  // The dictionary of the last publishing custom event of that name.
  std::optional<json> Published(const std::string& name) const {
    // Later matches overwrite earlier ones, so the newest event wins, and the result stays empty
    // when none has that name.
    std::optional<json> found;
    for (const TrackedEvent& e : sink.Of("publishing")) {
      if (e.name != name) continue;
      EXPECT_EQ(e.parameters.size(), 1u) << name << " carries one parameter";
      found = e.parameters.at("data");
    }
    return found;
  }
  // Engine events carry their values directly as parameters, without the "data" wrapper that
  // Published unpacks.
  std::optional<json> Engine(const std::string& name) const {
    std::optional<json> found;
    for (const TrackedEvent& e : sink.Of("engine")) {
      if (e.name == name) found = e.parameters;
    }
    return found;
  }

  // Members are built in this order and destroyed in reverse, so the engine is there before the
  // config, service, sink and log capture and outlives them.
  platform::Engine engine{TC_DATA_DIR};
  ScopedGameConfig config;
  platform::NimbrelLocalService service;
  RecordingSink sink;
  platform::LogCapture log;

 private:
  platform::INimbrelNative* previous_ = nullptr;
};

// Builds a level end with fixed stats, so tests can compare exact values. The 17 seconds left are
// set even for an untimed level, which lets a test tell a controller that heeds hasTimer from one
// that does not.
EvLevelCompleted Level(LevelId id, bool failed, bool timed, LevelFailReason reason) {
  EvLevelCompleted ev;
  ev.id = id;
  ev.stats.score = 1200;
  ev.stats.stars = failed ? 0 : 2;
  ev.stats.moves = 40;
  ev.stats.movesLeft = 3;
  ev.stats.hasTimer = timed;
  ev.stats.timeLeftInSec = 17;
  ev.stats.levelFailed = failed;
  ev.stats.attemptsCount = 4;
  ev.stats.winsCount = 1;
  ev.advancedLevelStats.avgCombo = 1.5f;
  ev.failReason = reason;
  return ev;
}

TEST_F(AnalyticsTest, LevelEnds) {
  struct Case {
    const char* name;
    EvLevelCompleted ev;
    const char* publishing;
    const char* engineName;
    bool timeLeft;
    std::optional<std::string> reason;
    bool warned;
    bool tutorialDone;
  };
  // The index counts from zero while the text form counts from one: {TUT, 5} reads as TUT-006.
  const LevelId tut6{CaseId::TUT, 5};
  const LevelId ruv{CaseId::RUV, 2};
  const Case cases[] = {
      {"won, untimed", Level(ruv, false, false, LevelFailReason::None), "levelComplete",
       "LevelCompleted", false, std::nullopt, false, false},
      {"won, timed", Level(ruv, false, true, LevelFailReason::None), "levelComplete",
       "LevelCompleted", true, std::nullopt, false, false},
      {"failed, reason None", Level(ruv, true, false, LevelFailReason::None), "levelFailed",
       "LevelFailed", false, std::nullopt, true, false},
      {"failed out of moves", Level(ruv, true, true, LevelFailReason::OutOfMoves), "levelFailed",
       "LevelFailed", true, "OutOfMoves", false, false},
      {"won TUT-006", Level(tut6, false, false, LevelFailReason::None), "levelComplete",
       "LevelCompleted", false, std::nullopt, false, true},
      {"lost TUT-006", Level(tut6, true, false, LevelFailReason::OutOfTime), "levelFailed",
       "LevelFailed", false, "OutOfTime", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture. Without clearing, a case that sent nothing could pass on the
    // record of the case before it, as both untimed and timed wins use "levelComplete".
    sink.events.clear();
    log.Clear();
    EventManager::Broadcast(c.ev);
    const auto p = Published(c.publishing);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at("level"), ToString(c.ev.id));
    // The publishing payload has timeLeft only for timed levels, whereas the engine payload below
    // reports 17 in every case.
    EXPECT_EQ(p->contains("timeLeft"), c.timeLeft);
    EXPECT_EQ(p->contains("reason"), c.reason.has_value());
    if (c.reason) {
      EXPECT_EQ(p->at("reason"), *c.reason);
    }
    EXPECT_FALSE(p->contains("objectsUsed"));
    EXPECT_FALSE(p->contains("userSkill"));
    // A failure without a reason is still sent: the reason key is left out and a warning is logged
    // instead.
    EXPECT_EQ(log.Contains("Fail reason could not be None for level fail event"), c.warned);
    const auto e = Engine(c.engineName);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->at("timeLeft"), 17);
    EXPECT_EQ(e->at("index"), c.ev.id.index + 1);
    EXPECT_EQ(e->at("success"), !c.ev.stats.levelFailed);
    // Lost levels send level_completed too. The tutorial event follows it only when TUT-006 is
    // won, not when it is lost.
    const std::vector<std::string> attribution =
        c.tutorialDone ? std::vector<std::string>{"level_completed", "af_tutorialCompleted"}
                       : std::vector<std::string>{"level_completed"};
    EXPECT_EQ(sink.Names("attribution"), attribution);
  }
}

TEST_F(AnalyticsTest, SpecialTilesSkillAndStart) {
  GameConfig withSkill;
  withSkill.enableAdaptiveDifficulty = true;
  // This scope overrides the fixture's config until the test ends. With adaptive difficulty on,
  // userSkill is part of the payload; LevelEnds, under the fixture's config, expects it to be
  // absent.
  ScopedGameConfig skill(withSkill);
  EvLevelCompleted ev = Level({CaseId::RUV, 0}, false, false, LevelFailReason::None);
  ev.stats.userSkill = 7;
  // Match times are milliseconds and are reported as whole seconds, rounded down: 1500, 2999 and
  // 61000 become 1, 2 and 61, and the 400 below becomes 0. Matches are grouped by tile type, so
  // four of them give two entries.
  for (int64_t ms : {1500, 2999, 61000}) ev.advancedLevelStats.matchedSpecialTiles.push_back({TileType::Flower, ms});
  ev.advancedLevelStats.matchedSpecialTiles.push_back({TileType::Freezing, 400});
  EventManager::Broadcast(ev);
  const auto p = Published("levelComplete");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->at("userSkill"), "7");
  EXPECT_EQ(p->at("objectsUsed"),
            json::parse(R"([{"objectType": "specialTile", "objectId": "Flower", "objectCount": 3,
                              "objectTimings": [1, 2, 61]},
                             {"objectType": "specialTile", "objectId": "Freezing", "objectCount": 1,
                              "objectTimings": [0]}])"));
  EXPECT_EQ(Engine("LevelCompleted")->at("userSkill"), "7");

  // The same level is named differently on each channel: index 0 becomes the text "RUV-001" for
  // publishing, and a case plus the number 1 for the engine.
  EventManager::Broadcast(EvLevelStarted{{CaseId::RUV, 0}, 10, 0});
  EXPECT_EQ(*Published("levelStart"), json({{"level", "RUV-001"}}));
  EXPECT_EQ(*Engine("LevelStarted"), json({{"case", "RUV"}, {"index", 1}}));
}

TEST_F(AnalyticsTest, MilestonesAndSmallEvents) {
  EventManager::Broadcast(EvChapterUnlocked{CaseId::RUR, 0});
  EventManager::Broadcast(EvTutorialStepActivated{"tutorial_1_step_2"});
  std::vector<std::string> milestones;
  for (const TrackedEvent& e : sink.Of("publishing")) {
    // These milestones hold a plain "name" parameter, so Published, which reads "data", cannot be
    // used for them.
    if (e.name == "milestoneAchieved" && !e.parameters.contains("data")) {
      milestones.push_back(e.parameters.at("name"));
    }
  }
  // The chapter index is also shown from one and padded, 0 giving Ch01, while a tutorial step's
  // name passes through unchanged.
  EXPECT_EQ(milestones, (std::vector<std::string>{"chapterUnlocked_CaseRURCh01", "tutorial_1_step_2"}));
  EXPECT_EQ(sink.Names("attribution"),
            (std::vector<std::string>{"af_milestoneAchieved", "af_milestoneAchieved"}));
  EXPECT_TRUE(log.Contains("af_milestoneAchieved Sended"));

  EventManager::Broadcast(EvTrackShareComplete{"levelWon", "results"});
  EXPECT_EQ(*Published("share"), json({{"platform", "facebook"}, {"reason", "levelWon"}, {"location", "results"}}));
  EventManager::Broadcast(EvSetTileSetType{ConsumableType::TileSet01, ConsumableType::TileSet02});
  EXPECT_EQ(*Published("equip"), json({{"equippedItem", "TileSet01"}, {"equippedTo", "TileSet02"}}));
  EventManager::Broadcast(EvRateUIElementClick{"rate", "menu", "button", std::nullopt});
  // A missing grade is sent as an explicit null, so the key is still present.
  EXPECT_TRUE(Published("uiElementClicked")->at("grade").is_null());
  EventManager::Broadcast(EvTrackUserSegment{"whales"});
  EXPECT_EQ(*Engine("UserSegment"), json({{"segmentName", "whales"}}));
  EXPECT_TRUE(log.Contains("AnalyticsController.OnTrackUserSegment: UserSegment Data: {\"segmentName\":\"whales\"}"));
  EventManager::Broadcast(EvTrackMilestoneCompleted{"main_menu_opened"});
  EXPECT_EQ(*Engine("MilestoneCompleted"), json({{"name", "main_menu_opened"}}));
  EventManager::Broadcast(EvTrackPointInGame{PointsInGame::timeElapLoad(), 2.5f});
  // 2.5 has an exact binary form, so the float from the event equals the double here without a
  // tolerance.
  EXPECT_EQ(Published("timeElapLoad")->at("timeElap"), 2.5);
  EXPECT_EQ(Engine("timeElapLoad")->at("pointInGame"), "Initial Loading over");
}

TEST_F(AnalyticsTest, PurchasesKeepTheirTokenOutOfSinksAndLogs) {
  platform::ManualDeviceClock clock(1767225600123, 2 * 3600000);
  // The clock is a local object, so the previous one is put back before this function returns.
  platform::IDeviceClock* previous = platform::IDeviceClock::SetCurrent(&clock);
  const std::filesystem::path file =
      std::filesystem::path(::testing::TempDir()) / "tilecase_tracking_test.jsonl";
  // Removes what an earlier run may have left, so the text searched below comes from this run.
  std::filesystem::remove(file);
  {
    // The file sink is registered by raw pointer, so it is removed before the block ends its life.
    // The file is read only after that.
    auto fileSink = platform::JsonLinesSink::OpenFile(file.string());
    platform::AnalyticsSinks::Add(fileSink.get());
    EventManager::Broadcast(EvIapPurchased{"com.example.coins", "secret-token-42", "T-1", "", false});
    EventManager::Broadcast(EvIapFailed{"com.example.keys", "UserCancelled"});
    platform::AnalyticsSinks::Remove(fileSink.get());
  }
  platform::IDeviceClock::SetCurrent(previous);
  const auto af = sink.Of("attribution");
  // Only the completed purchase reaches attribution; the failed one appears on the publishing
  // channel alone.
  ASSERT_EQ(af.size(), 1u);
  EXPECT_EQ(af[0].name, "af_purchase");
  // The clock's 1767225600123 ms is midnight UTC plus 123 ms, and the two-hour offset moves the
  // text to 02:00.
  EXPECT_EQ(af[0].parameters.at("purchaseDate"), "2026-01-01T02:00:00.1230000+02:00");
  EXPECT_EQ(af[0].parameters.at("token"), "<redacted>");
  const auto published = sink.Of("publishing");
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0].name, "iapPurchased");
  EXPECT_EQ(published[0].parameters.at("token"), "<redacted>");
  EXPECT_EQ(published[1].name, "iapFailed");
  EXPECT_EQ(published[1].parameters.at("skuId"), "com.example.keys");
  EXPECT_EQ(published[1].parameters.at("errorDescription"), "UserCancelled");
  std::ifstream in(file);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  // Shows that the purchase was really written; an empty file would pass the next check for the
  // wrong reason.
  EXPECT_NE(written.find("af_purchase"), std::string::npos);
  EXPECT_EQ(written.find("secret-token-42"), std::string::npos);
  EXPECT_FALSE(log.Contains("secret-token-42"));
  std::filesystem::remove(file);
}

TEST(PurchaseDateTest, ZonesEitherSide) {
  EXPECT_EQ(PurchaseDateText(0, 0), "1970-01-01T00:00:00.0000000+00:00");
  // The first argument is already local time: the offset only supplies the suffix, so 19:00 stays
  // 19:00 beside -05:30. Milliseconds are padded to seven digits, 999 giving 9990000.
  EXPECT_EQ(PurchaseDateText(1767225600999 - 5 * 3600000, -5 * 3600000 - 30 * 60000),
            "2025-12-31T19:00:00.9990000-05:30");
}

}  // namespace
}  // namespace tc
