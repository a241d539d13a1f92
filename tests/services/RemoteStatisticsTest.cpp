/*
 * Checks how gameplay events become numbered records and how these are batched into requests to a
 * statistics endpoint. The fixture puts a transport into the logger that stores each URL and
 * reports completion through the answered flag, so a test decides when a request ends and decodes
 * what was sent. Time is simulated: Run ticks the clocks, which lets the queue notice an answer or
 * a timeout. One request is under way at a time, and later ones wait in a bounded queue.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Preferences.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/ClockWorld.h"
#include "services/RemoteStatistics.h"

namespace tc {
namespace {

using nlohmann::json;

// The publishing service's native side, knowing a user whose id needs encoding.
class UserNative : public platform::INimbrelNative {
 public:
  // The id holds a space and a slash, two characters that must be escaped in a query string.
  std::string Call(std::string_view method, const json&) override {
    return method == "getNimbrelUserId" ? "user 7/b" : "";
  }
};

class RemoteStatisticsTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    previousNative = platform::Nimbrel::SetNative(&native);
  }
  // The engine with its objects goes first, while the stub native side and the clocks it uses are
  // still installed.
  void TearDown() override {
    object = nullptr;
    engine.reset();
    platform::Nimbrel::SetNative(previousNative);
    ClockWorld::TearDown();
  }

  // The logger in a scene, sending through a transport the test answers by hand.
  RemoteStatistics& Make(int perRequest, bool on = true) {
    // The preference is written before the component is created, so that the logger finds its on
    // or off state when it starts.
    prefs->SetInt(RemoteStatistics::kPreference, on ? 1 : 0);
    engine.emplace();
    object = platform::GameObject::Create("Stats");
    stats = object->AddComponent<RemoteStatistics>();
    stats->maxLogsPerRequest = perRequest;
    stats->googleScriptUrl = "https://stats.example/exec";
    // A Transfer is a pair of functions: the first is polled for completion, the second aborts.
    // Both work on the fixture, so setting answered completes whichever request is under way.
    stats->SetTransport([this](const std::string& url) {
      sent.push_back(url);
      return RemoteStatistics::Transfer{[this] { return answered; }, [this] { ++aborted; }};
    });
    return *stats;
  }
  // The 144 and the 300 come back in the start record as fields 7 and 6, in that order.
  static void Start(CaseId c = CaseId::RUV, int index = 0) {
    EventManager::Broadcast(EvLevelStarted{LevelId(c, index), 144, 300});
  }
  static void Match() {
    EvTilesMatchStatistics e;
    e.reason = MatchReason::None;
    e.score = 40;
    e.combo = 2;
    EventManager::Broadcast(e);
  }
  json Decoded(size_t i) const { return RemoteStatistics::DecodeQuery(sent.at(i)); }
  // Frames of 10 ms on every clock, so the level's timer pumps the queue.
  void Run(int64_t ms) {
    // Advances now inside the call, so Run(20) makes two ticks and the clock carries on from the
    // previous Run.
    for (const int64_t end = now + ms; now < end;) Tick(now += 10);
  }

  UserNative native;
  platform::INimbrelNative* previousNative = nullptr;
  platform::ScopedMemoryPreferences prefs;
  std::optional<platform::Engine> engine;
  platform::GameObject* object = nullptr;
  RemoteStatistics* stats = nullptr;
  std::vector<std::string> sent;
  bool answered = false;
  int aborted = 0;
  int64_t now = 0;
};

TEST_F(RemoteStatisticsTest, MatchesWaitForAFullBatchAndRarerRecordsFlushAtOnce) {
  Make(5);
  Start();
  // The start record counts too: 1 start and 3 matches make 4, and the fourth match fills the
  // batch of 5.
  for (int i = 0; i < 3; ++i) Match();
  EXPECT_TRUE(sent.empty()) << "four records pending, five make a request";
  Match();
  ASSERT_EQ(sent.size(), 1u);
  const json first = Decoded(0);
  EXPECT_EQ(first["startIndex"], "1");
  EXPECT_EQ(first["deviceId"], "user 7/b");
  ASSERT_EQ(first["records"].size(), 5u);
  EXPECT_EQ(first["records"][4]["record"], 5);
  EXPECT_EQ(first["records"][4]["2"], "Match");
  EXPECT_EQ(first["records"][4]["3"], "None");
  EXPECT_EQ(first["records"][4]["4"], "40");
  EXPECT_EQ(first["records"][4]["5"], "2");

  // One request at a time: the lightning's waits until the first is answered.
  SyncLightning lightning(MatchReason::Lightning);
  EventManager::SyncBroadcast(lightning);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(stats->QueuedRequests(), 1u);
  // Stays true from here on, so the next request also counts as answered as soon as it is polled.
  answered = true;
  Run(20);
  ASSERT_EQ(sent.size(), 2u);
  const json second = Decoded(1);
  // Numbering runs on across requests: records 1 to 5 went out in the first, so this one starts at
  // 6.
  EXPECT_EQ(second["startIndex"], "6");
  ASSERT_EQ(second["records"].size(), 1u);
  EXPECT_EQ(second["records"][0]["2"], "Lightning");
  EXPECT_EQ(second["records"][0]["3"], "Lightning");
}

TEST_F(RemoteStatisticsTest, TheStartRecordOfALevelSkipsItsFourthField) {
  Make(1);
  device->SetUtcMs(kUtcMs);  // 2023-11-14 22:13:20
  Start(CaseId::RUV, 0);
  ASSERT_EQ(sent.size(), 1u);
  // Blanks, slashes and colons of the start time arrive encoded.
  EXPECT_NE(sent[0].find("&startTime=11%2f14%2f2023+22%3a13%3a20&"), std::string::npos) << sent[0];
  // Query encoding writes a space as + and a slash as %2f, and DecodeQuery has to reverse both.
  EXPECT_NE(sent[0].find("deviceId=user+7%2fb&"), std::string::npos) << "the id is encoded";
  const json start = Decoded(0)["records"][0];
  EXPECT_EQ(start, (json{{"record", 1}, {"1", "0"}, {"2", "Start"}, {"3", "RUV"}, {"5", "1"},
                         {"6", "300"}, {"7", "144"}}));
}

TEST_F(RemoteStatisticsTest, EachKindWritesItsFields) {
  struct Case {
    std::function<void()> send;
    json fields;
  };
  const std::vector<Case> cases = {
      {[] {
         SyncShuffle shuffle(PowerUpReason::None);
         EventManager::SyncBroadcast(shuffle);
       },
       {{"2", "Shuffle"}, {"3", "None"}}},
      {[] { EventManager::Broadcast(EvShowHint{}); }, {{"2", "Hint"}}},
      {[] { EventManager::Broadcast(EvHighlightBlocked{true}); },
       {{"2", "HighlightBlocked"}, {"3", "True"}}},
      {[] { EventManager::Broadcast(EvRefillTimer{RefillTimerReason::TimeBonusTile, 5}); },
       {{"2", "RefillTimer"}, {"3", "TimeBonusTile"}, {"4", "5"}}},
      {[] {
         EvLevelCompleted e;
         e.stats.score = 900;
         e.stats.tileBonus = 30;
         e.stats.timeBonus = 12;
         e.stats.stars = 3;
         EventManager::Broadcast(e);
       },
       {{"2", "Complete"}, {"3", "True"}, {"4", "900"}, {"5", "30"}, {"6", "12"}, {"7", "3"}}},
  };
  // With room for 100 records no batch fills up here, so a request can go out only because a rare
  // record forces it.
  Make(100);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Start();
    // Completes any request left from the previous case, so that the next one is not held back in
    // the queue.
    answered = true;
    Run(20);
    const size_t before = sent.size();
    cases[i].send();
    Run(20);
    ASSERT_EQ(sent.size(), before + 1) << "every rare kind flushes at once";
    // The start record was still waiting and travels in the same request, ahead of the rare one;
    // hence back().
    json record = Decoded(before)["records"].back();
    // The running number grows from case to case, so it is left out of the comparison along with
    // field 1.
    record.erase("record");
    record.erase("1");
    EXPECT_EQ(record, cases[i].fields);
  }
}

TEST_F(RemoteStatisticsTest, TogglingTwiceLeavesItAsItWasAndOffRecordsNothing) {
  Make(1, false);
  Start();
  EXPECT_TRUE(sent.empty()) << "off by default";
  EventManager::Broadcast(EvToggleRemoteStatistics{});
  EXPECT_EQ(prefs->GetInt(RemoteStatistics::kPreference), 1);
  Start();
  EXPECT_EQ(sent.size(), 1u);
  EventManager::Broadcast(EvToggleRemoteStatistics{});
  EXPECT_FALSE(stats->loggerEnabled);
  EXPECT_EQ(prefs->GetInt(RemoteStatistics::kPreference), 0);
  Start();
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RemoteStatisticsTest, ARequestThatNeverAnswersIsGivenUpAndTheQueueIsBounded) {
  Make(1);
  Start();
  ASSERT_EQ(sent.size(), 1u);
  // The start record has number 1 and is under way, so match k has number k + 1. With 5 matches
  // more than the queue holds, matches 1 to 5 are pushed out and match 6, number 7, is next.
  for (size_t i = 0; i < RemoteStatistics::kMaxQueuedRequests + 5; ++i) Match();
  EXPECT_EQ(stats->QueuedRequests(), RemoteStatistics::kMaxQueuedRequests);
  // Stops 100 ms short of the timeout; the next 200 ms pass it by 100 ms, enough for one abort but
  // far from a second.
  Run(RemoteStatistics::kRequestTimeoutMs - 100);
  EXPECT_EQ(sent.size(), 1u) << "still waiting";
  Run(200);
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(sent.size(), 2u) << "the next one goes";
  // The oldest waiting were dropped: the next sent is the sixth match.
  EXPECT_EQ(Decoded(1)["startIndex"], "7");
}

TEST_F(RemoteStatisticsTest, WithoutAnEndpointNothingIsSent) {
  // Cleared after the component exists: the address is looked at when a request is to be sent,
  // which is also why the later change to a file address is noticed.
  Make(1).googleScriptUrl.clear();
  Start();
  Match();
  EXPECT_TRUE(sent.empty());
  stats->googleScriptUrl = "file:///etc/passwd";
  Match();
  EXPECT_TRUE(sent.empty()) << "only web addresses";
}

}  // namespace
}  // namespace tc
