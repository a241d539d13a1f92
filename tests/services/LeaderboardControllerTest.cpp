/*
 * Drives a LeaderboardController through broadcast events and a fake native SDK, then checks its
 * rows, its requests for friends' states and the scores it publishes. The fixture answers the
 * controller's questions from its own fields, so a field changed in mid-test shows in the next
 * answer. With friends, the order is: set the fields, call Make, broadcast the friends event so
 * that a request goes out, hand in an answer with Deliver, then read Rows. The first few tests
 * check plain rules without the fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/GlobalTimer.h"
#include "services/FacebookEvents.h"
#include "services/LeaderboardController.h"
#include "services/NimbrelSdkServices.h"

namespace tc {
namespace {

using nlohmann::json;
using platform::Nimbrel;

// Stands in for the native SDK: it logs each call and answers nothing but the provider question,
// so an answer about other users arrives when a test calls Deliver.
class RecordingNative : public platform::INimbrelNative {
 public:
  std::string Call(std::string_view method, const json& args) override {
    calls.push_back({std::string(method), args});
    if (method == "getUserProvider") return "facebook";
    return {};
  }
  void Deliver(const std::map<std::string, std::string>& data) {
    // Starts as an object because a default json would be dumped as null when data is empty, and
    // tests use Deliver({}) as a valid answer without players.
    json d = json::object();
    for (const auto& [k, v] : data) d[k] = v;
    SendMessage("OtherUsersGameStateLoaded", json{{"data", d}, {"provider", "facebook"}}.dump());
  }
  std::vector<std::vector<std::string>> AskedBatches() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& [m, a] : calls) {
      // The second argument is itself a JSON text holding an array of ids, hence the parse inside
      // the parse.
      if (m == "getOtherUsersGameState") out.push_back(json::parse(a[1].get<std::string>()).get<std::vector<std::string>>());
    }
    return out;
  }
  std::vector<std::string> Published() const {
    std::vector<std::string> out;
    for (const auto& [m, a] : calls) {
      if (m == "setPublicGameState") out.push_back(a[0].get<std::string>());
    }
    return out;
  }
  std::vector<std::pair<std::string, json>> calls;
};

// The world the controller asks: Facebook, the saved results, the level's thresholds, the clock.
class LeaderboardTest : public ::testing::Test {
 public:
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    previous = Nimbrel::SetNative(&native);
    // The handlers capture this and read the fields when asked, not when subscribed, so tests may
    // change login, gifts or stats after Make.
    EventManager::Subscribe<SyncFbLoggedIn>(this, &fbLoggedIn, [this](SyncFbLoggedIn& r) {
      r.isLoggedIn = fbLoggedIn;
      r.userId = fbLoggedIn ? "1001" : "";
    });
    EventManager::Subscribe<SyncFacebookGetAppFriends>(this, &friends, [this](SyncFacebookGetAppFriends& r) {
      for (const auto& id : friends) r.AddFriend(id, "Friend " + id);
    });
    EventManager::Subscribe<SyncFacebookFriendName>(this, &names, [](SyncFacebookFriendName& r) {
      r.name = "Friend " + r.userId + "!";
    });
    EventManager::Subscribe<SyncLevelStats>(this, &stats, [this](SyncLevelStats& r) {
      // A level without an entry leaves the request untouched, which is how a level never tried
      // looks to the controller.
      if (const auto it = stats.find(ToString(r.levelId)); it != stats.end()) r.levelStats = it->second;
    });
    EventManager::Subscribe<SyncLevelGoal>(this, &star1, [this](SyncLevelGoal& r) { r.scoreForFirstStar = star1; });
    EventManager::Subscribe<SyncNimbrelLoginStatus>(this, &login, [this](SyncNimbrelLoginStatus& r) { r.status = login; });
    EventManager::Subscribe<SyncLastTimestampOfLifeGift>(this, &gifts, [this](SyncLastTimestampOfLifeGift& r) {
      if (const auto it = gifts.find(r.userid); it != gifts.end()) r.timeStamp = it->second;
    });
    EventManager::Subscribe<SyncCurrentTime>(this, &nowSeconds, [this](SyncCurrentTime& r) { r.time = nowSeconds * 1000; });
    EventManager::Subscribe<SyncFullLevelScores>(this, &stats, [this](SyncFullLevelScores& r) {
      for (const auto& [k, v] : stats) r.scoreDictionary.UpdateScore(k, v.score);
    });
    settings.maxFriendsCoountInLeaderBoard = 10;
  }
  void TearDown() override {
    // The controller goes first, while the bus and the fake SDK it uses still stand. The old
    // native pointer is put back before the member native dies with the fixture.
    controller.reset();
    EventManager::CleanUp();
    Nimbrel::SetNative(previous);
    Nimbrel::Instance().Reset();
  }
  void Make() { controller = std::make_unique<LeaderboardController>(config, settings); }
  void Friends(int n) {
    friends.clear();
    for (int i = 0; i < n; ++i) friends.push_back(std::to_string(2000 + i));
  }
  // Reading rows is not free of side effects: the first read after Ready may still show the old
  // best and the next one the new, so an extra call can change what a test sees.
  SyncLeaderboardForLevel Rows(LevelId id) {
    SyncLeaderboardForLevel r;
    r.levelId = id;
    return EventManager::SyncBroadcast(r);
  }
  void SetBest(LevelId id, int32_t score) {
    LevelStats s;
    s.score = score;
    s.attemptsCount = 1;
    stats[ToString(id)] = s;
  }

  platform::Engine engine;
  platform::LogCapture log;
  RecordingNative native;
  platform::INimbrelNative* previous = nullptr;
  GameConfigController config;
  LeaderBoardSettings settings;
  std::unique_ptr<LeaderboardController> controller;

  bool fbLoggedIn = true;
  std::vector<std::string> friends;
  // Never read or written; its address merely serves as the subscription key of a handler that has
  // no state.
  int names = 0;
  std::map<std::string, LevelStats> stats;
  int32_t star1 = 1000;
  NimbrelLoginStatus login = NimbrelLoginStatus::Social;
  std::map<std::string, int64_t> gifts;
  int64_t nowSeconds = 1'000'000;
  // The index counts from zero while the text form counts from one: {RUV, 2} is published as
  // "RUV-003".
  const LevelId level{CaseId::RUV, 2};
};

TEST(LeaderboardRules, FakeScoreFormulas) {
  using F = FakeLeaderboardUserScoreFormila;
  struct Case {
    F formula;
    int32_t star1, star2, star3, expected;
  };
  // Formula Zero gives 700 for a first star of 1000 but 50 for 200, and Three gives 50 when the
  // second star is 0, so a fake row keeps a positive score. The value 9 matches none of the named
  // formulas and falls back to the first star's 600.
  const Case cases[] = {
      {F::Zero, 200, 0, 0, 50},    {F::Zero, 1000, 0, 0, 700},   {F::One, 1000, 0, 0, 900},
      {F::Two, 1000, 0, 0, 1000},  {F::Three, 1000, 0, 0, 50},   {F::Three, 1000, 2000, 0, 2000},
      {F::Four, 1000, 2000, 3000, 3000}, {static_cast<F>(9), 600, 0, 0, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.formula));
    EXPECT_EQ(FakeLeaderboardUserInfo::GetScoreFor(c.star1, c.star2, c.star3, c.formula), c.expected);
  }
}

TEST(LeaderboardRules, ARowNameKeepsTheFirstRunOfWordCharacters) {
  // Letters outside ASCII, digits and underscores count as word characters. Leading marks are
  // skipped, the name ends at the next other character, and a text with no such run gives an empty
  // name.
  const std::pair<const char*, const char*> cases[] = {
      {"Ann Smith", "Ann"}, {"  --Zoë!", "Zoë"}, {"Žofie-Anna", "Žofie"}, {"Иван Петров", "Иван"},
      {"李小龙 x", "李小龙"}, {"__x1 y", "__x1"}, {"!!!", ""}, {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(LeaderboardUser("1", 0, in, false, false).name, out) << in;
  }
  // The picture alone makes a row fake: the same arguments without it give an ordinary row.
  EXPECT_TRUE(LeaderboardUser("f", 0, "x", false, true, "👤").isFake);
  EXPECT_FALSE(LeaderboardUser("f", 0, "x", false, true).isFake);
}

TEST(LeaderboardRules, LoggedOuterTextsAreCutAndEscaped) {
  // Control bytes become a visible \x and two hex digits, so outer text cannot break a log line in
  // two.
  EXPECT_EQ(LogSafeExcerpt("a\nb\x1b"), "a\\x0ab\\x1b");
  const std::string longText(1000, 'x');
  EXPECT_EQ(LogSafeExcerpt(longText), std::string(200, 'x') + "...");
}

// Every bad peer text sits between two good ones: only the bad one is lost.
TEST_F(LeaderboardTest, PeerStatesAreReadOneByOne) {
  const std::string lv = ToString(level);
  struct Case {
    const char* name;
    std::string text;
    int32_t expectedScore;  // 0: no row for the middle friend
    bool logged;
    int counted;            // profiles read of the three
  };
  // A score of 0 or below is a readable profile (counted 3) that gives no row, while a score of a
  // wrong type or size loses the whole profile (counted 2). 1099511627776 is 2 to the 40th, beyond
  // int32_t. The JSON null and the oversized text, padded with 1048576 characters, are dropped
  // without the "unparsed" line.
  const Case cases[] = {
      {"member name in lower case", R"({"scoreDictionary":{")" + lv + R"(":700}})", 700, false, 3},
      {"a null map", R"({"ScoreDictionary":null})", 0, true, 2},
      {"not JSON", "{oops", 0, true, 2},
      {"the JSON null", "null", 0, false, 2},
      {"a score of 0", R"({"ScoreDictionary":{")" + lv + R"(":0}})", 0, false, 3},
      {"a negative score", R"({"ScoreDictionary":{")" + lv + R"(":-5}})", 0, false, 3},
      {"a score as text", R"({"ScoreDictionary":{")" + lv + R"(":"12"}})", 0, true, 2},
      {"a score beyond 32 bits", R"({"ScoreDictionary":{")" + lv + R"(":1099511627776}})", 0, true, 2},
      {"a 1 MB text", R"({"ScoreDictionary":{")" + lv + R"(":700},"pad":")" + std::string(1 << 20, 'p') + "\"}", 0, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh controller that is still requesting, and an empty log, since
    // Contains would also find a line left by the case before.
    controller.reset();
    native.calls.clear();
    log.Clear();
    Friends(3);
    Make();
    EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 3});
    const std::string good = R"({"ScoreDictionary":{")" + lv + R"(":500}})";
    native.Deliver({{"2000", good}, {"2001", c.text}, {"2002", good}});
    EXPECT_EQ(controller->Status(), LeaderboardSatus::Ready);
    const auto rows = Rows(level);
    std::map<std::string, int32_t> friendRows;
    for (const auto& r : rows.leaderBoardInfos) {
      if (!r.isFake && !r.isMe) friendRows[r.userId] = r.score;
    }
    EXPECT_EQ(friendRows["2000"], 500);
    EXPECT_EQ(friendRows["2002"], 500);
    // Asks count first because operator[] would insert a missing friend; 0 then stands for no row.
    EXPECT_EQ(friendRows.count("2001") ? friendRows["2001"] : 0, c.expectedScore);
    EXPECT_EQ(log.Contains("unparsed profile id:2001"), c.logged);
    EXPECT_TRUE(log.Contains("recieved count='" + std::to_string(c.counted) + "'"));
    // Holds for the 1 MB case too: a peer's text must not be copied whole into the log.
    for (const auto& line : log.Lines()) EXPECT_LT(line.text.size(), 400u);
  }
}

TEST_F(LeaderboardTest, ThirtyFriendsAreAskedInBatchesOfTenNeverTwice) {
  Friends(30);
  Make();
  EXPECT_EQ(controller->Status(), LeaderboardSatus::Requesting);
  std::set<std::string> asked;
  // Four friends events lead to three requests covering ids 2000 to 2029. No answer is delivered
  // here, so the controller reaches Ready because nobody is left to ask.
  for (int round = 0; round < 4; ++round) {
    EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 30});
  }
  const auto batches = native.AskedBatches();
  ASSERT_EQ(batches.size(), 3u);
  for (const auto& b : batches) {
    EXPECT_EQ(b.size(), 10u);
    for (const auto& id : b) EXPECT_TRUE(asked.insert(id).second) << id << " asked twice";
  }
  EXPECT_EQ(asked.size(), 30u);
  EXPECT_TRUE(log.Contains("No friends to request info"));
  EXPECT_EQ(controller->Status(), LeaderboardSatus::Ready);
}

// The service answers every asker of public states on one callback: the login's question
// about the player's own profile is not a friends' answer.
TEST_F(LeaderboardTest, AnAnswerAboutPlayersNotAskedForIsLeftToItsAsker) {
  Friends(2);
  Make();
  EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 2});
  const std::string s = R"({"ScoreDictionary":{")" + ToString(level) + R"(":300}})";
  // 1001 is the player's own id and was not among the asked 2000 and 2001, so this answer must
  // neither end the wait nor add a row.
  native.Deliver({{"1001", s}});
  EXPECT_EQ(controller->Status(), LeaderboardSatus::Requesting);
  for (const auto& r : Rows(level).leaderBoardInfos) EXPECT_TRUE(r.isFake || r.isMe) << r.userId;
  // The empty text of 2001 gives no row, yet the answer as a whole still completes the request.
  native.Deliver({{"2000", s}, {"2001", ""}});
  EXPECT_EQ(controller->Status(), LeaderboardSatus::Ready);
  std::vector<std::string> friendRows;
  for (const auto& r : Rows(level).leaderBoardInfos) {
    if (!r.isFake && !r.isMe) friendRows.push_back(r.userId);
  }
  EXPECT_EQ(friendRows, std::vector<std::string>{"2000"});
}

TEST_F(LeaderboardTest, OwnRowShowsTheOldBestAfterAWinUntilReady) {
  SetBest(level, 400);
  Friends(1);
  Make();
  EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 1});
  // Sent while the saved best is still 400, so that the controller can know the old score before
  // the record changes to 900.
  EventManager::Broadcast(EvLevelStarted{level, 10, 0});
  SetBest(level, 900);  // the saved record took the new best
  // Still requesting: the old best stays for the results window's climb.
  auto rows = Rows(level);
  EXPECT_EQ(rows.newScore, 900);
  auto me = std::find_if(rows.leaderBoardInfos.begin(), rows.leaderBoardInfos.end(), [](auto& r) { return r.isMe; });
  ASSERT_NE(me, rows.leaderBoardInfos.end());
  EXPECT_EQ(me->score, 400);
  EXPECT_EQ(me->userId, "1001");
  EXPECT_TRUE(me->fakeSpriteOrNull.empty());
  native.Deliver({});
  rows = Rows(level);
  // Searched again after each read because assigning rows replaces the vector and the old iterator
  // no longer holds.
  me = std::find_if(rows.leaderBoardInfos.begin(), rows.leaderBoardInfos.end(), [](auto& r) { return r.isMe; });
  EXPECT_EQ(me->score, 400);  // the first request after Ready still climbs
  rows = Rows(level);
  me = std::find_if(rows.leaderBoardInfos.begin(), rows.leaderBoardInfos.end(), [](auto& r) { return r.isMe; });
  EXPECT_EQ(me->score, 900);
  // A level never tried has no own row and no new score.
  const auto other = Rows(LevelId{CaseId::RUV, 7});
  EXPECT_EQ(other.newScore, 0);
  for (const auto& r : other.leaderBoardInfos) EXPECT_FALSE(r.isMe);
}

TEST_F(LeaderboardTest, RowsAreSortedWithTheOwnRowFirstOnTies) {
  settings.userListFakeInfos = {{"leaderboard_fake_sergeant", "fake1", FakeLeaderboardUserScoreFormila::Two, "👤"}};
  SetBest(level, 1000);  // equal to the fake's first-star score and to a friend's
  Friends(1);
  Make();
  EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 1});
  // The friend, the fake (formula Two gives the first star's 1000) and the player now all have
  // 1000, so just the tie rule can put the own row on top. The order of the other two is left
  // open.
  native.Deliver({{"2000", R"({"ScoreDictionary":{")" + ToString(level) + R"(":1000}})"}});
  const auto rows = Rows(level);
  ASSERT_EQ(rows.leaderBoardInfos.size(), 3u);
  EXPECT_TRUE(rows.leaderBoardInfos[0].isMe);
  EXPECT_EQ(rows.leaderBoardInfos[1].score, 1000);
  EXPECT_EQ(rows.leaderBoardInfos[2].score, 1000);
}

TEST_F(LeaderboardTest, FriendRowsNeedTheSocialAccountAndShowTheHeartByTheQuietPeriod) {
  Friends(3);
  gifts["2000"] = nowSeconds - 10;        // a life went out 10 s ago
  // 90,000 s is 25 hours. Friend 2002 has no entry at all, which must count as never gifted and so
  // allow the heart.
  gifts["2001"] = nowSeconds - 90'000;    // beyond the 24 h quiet period
  Make();
  EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 3});
  const std::string s = R"({"ScoreDictionary":{")" + ToString(level) + R"(":300}})";
  native.Deliver({{"2000", s}, {"2001", s}, {"2002", s}});
  std::map<std::string, bool> heart;
  std::map<std::string, std::string> name;
  for (const auto& r : Rows(level).leaderBoardInfos) {
    heart[r.userId] = r.allowedToPresent;
    name[r.userId] = r.name;
  }
  // at() throws for a missing row, whereas operator[] would insert false and let this check pass
  // without one.
  EXPECT_FALSE(heart.at("2000"));
  EXPECT_TRUE(heart.at("2001"));
  EXPECT_TRUE(heart.at("2002"));
  EXPECT_EQ(name.at("2000"), "Friend");
  // Changed after the answer was taken in: the login is asked again for each read, so friends
  // already loaded vanish from the rows.
  login = NimbrelLoginStatus::Guest;
  for (const auto& r : Rows(level).leaderBoardInfos) EXPECT_TRUE(r.isFake || r.isMe) << r.userId;
}

TEST_F(LeaderboardTest, NotLoggedInTheOwnRowCarriesTheFakePictureAndNoId) {
  fbLoggedIn = false;
  settings.myFakeLeaderboardInfo.sprite = "👤";
  SetBest(level, 100);
  Make();
  // Without Facebook there is nobody to ask, so the controller is Ready straight from its
  // constructor, with no friends event.
  EXPECT_EQ(controller->Status(), LeaderboardSatus::Ready);
  EXPECT_TRUE(native.AskedBatches().empty());
  const auto rows = Rows(level);
  ASSERT_EQ(rows.leaderBoardInfos.size(), 1u);
  EXPECT_TRUE(rows.leaderBoardInfos[0].isMe);
  EXPECT_EQ(rows.leaderBoardInfos[0].userId, "");
  EXPECT_EQ(rows.leaderBoardInfos[0].fakeSpriteOrNull, "👤");
}

TEST_F(LeaderboardTest, WinsArePublishedAndOneDuringTheFriendsRequestIsNotLost) {
  const LevelId other{CaseId::RUV, 0};
  SetBest(other, 250);
  Friends(2);
  Make();
  EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 2});
  EvLevelCompleted won;
  won.id = level;
  won.stats.score = 800;
  EventManager::Broadcast(won);
  EXPECT_TRUE(native.Published().empty());  // still asking friends
  native.Deliver({});
  ASSERT_EQ(native.Published().size(), 1u);
  // The 250 comes from the saved results and the 800 from the event, since the saved results hold
  // no entry for that level. The win was kept during the request and published once the empty
  // answer ended it.
  EXPECT_EQ(json::parse(native.Published()[0]),
            json::parse(R"({"ScoreDictionary":{"RUV-001":250,"RUV-003":800}})"));
  EXPECT_EQ(native.Published()[0].find(' '), std::string::npos);
  EvLevelCompleted lost = won;
  lost.id = other;
  lost.stats.score = 9999;
  lost.stats.levelFailed = true;
  EventManager::Broadcast(lost);
  won.id = other;
  won.stats.score = 300;
  EventManager::Broadcast(won);
  // Two, not three: the failed level published nothing, and its 9999 did not leak into the next
  // text, where the win's 300 replaces 250.
  ASSERT_EQ(native.Published().size(), 2u);
  EXPECT_EQ(json::parse(native.Published()[1]),
            json::parse(R"({"ScoreDictionary":{"RUV-001":300,"RUV-003":800}})"));
}

}  // namespace
}  // namespace tc
