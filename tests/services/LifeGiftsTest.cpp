/*
 * Checks how life gifts and life requests travel between friends, in three layers. FBController is
 * run against a scripted network that answers on Flush, to see which requests it lists, deletes in
 * batches or shares. LifeGiftController is run against event handlers that play the balance, the
 * deletion and the send dialog and answer within the broadcast, so its results can be read as soon
 * as Broadcast returns. Last, two LocalSocialNetwork objects on one database file pass a life from
 * one account to the other, moving on with Advance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/social/FakeSocialNetwork.h"
#include "platform/social/LocalSocialNetwork.h"
#include "services/FBController.h"
#include "services/LifeGiftController.h"
#include "ui/Window.h"

namespace tc {
namespace {

using nlohmann::json;
using platform::GameObject;

json Element(const std::string& id, const std::string& from, const json& data) {
  json e = {{"id", id}, {"data", data}};
  // An empty sender leaves the "from" key out altogether, which is the shape the "no from" case
  // needs.
  if (!from.empty()) e["from"] = {{"id", from}, {"name", "Friend " + from}};
  return e;
}
// Returns text, not an object: a request carries its data as a JSON string that the reader has to
// parse a second time.
std::string Data(const std::string& id, int64_t ts) { return json{{"id", id}, {"ts", ts}}.dump(); }

class AppRequestsTest : public ::testing::Test {
 public:
  void SetUp() override {
    EventManager::CleanUp();
    // Installed before any FBController exists, as each test creates its own and the controller
    // must find the fake network, already logged in.
    previous = platform::SetSocialNetwork(&fb);
    fb.loggedIn = true;
    fb.graph["me"].body = {{"id", "1001"}, {"name", "Me"}};
  }
  void TearDown() override {
    // The controller is destroyed while the fake network is still installed, and the old pointer
    // returns before the member fb dies.
    controller.reset();
    EventManager::CleanUp();
    platform::SetSocialNetwork(previous);
  }
  platform::Engine engine;
  platform::LogCapture log;
  platform::FakeSocialNetwork fb;
  platform::ISocialNetwork* previous = nullptr;
  std::unique_ptr<FBController> controller;
};

// One bad element among good ones: what is listed and what is deleted.
TEST_F(AppRequestsTest, EachElementIsReadAloneAndOnlyFriendsGiftsAreListed) {
  struct Case {
    const char* name;
    json bad;
    std::vector<std::string> listed;   // post ids, the good ones always around the bad one
    std::vector<std::string> deleted;
  };
  // "a" is a life request from friend 2 and "b" a gift from friend 3, with the odd element x
  // between them. Unreadable or repeated requests are deleted, but a valid gift never is: one from
  // non-friend 9 is merely left out. In the last case x comes before b from the same friend 3, so
  // x is listed and b is not, and neither is deleted.
  const Case cases[] = {
      {"a second life request of one friend: deleted, not listed", Element("x", "2", Data("lifeRequest", 2)),
       {"a", "b"}, {"x"}},
      {"no ts", Element("x", "2", R"({"id": "lifeGift"})"), {"a", "b"}, {"x"}},
      {"ts a string", Element("x", "2", R"({"id": "lifeGift", "ts": "5"})"), {"a", "b"}, {"x"}},
      {"data not JSON", Element("x", "2", "{oops"), {"a", "b"}, {"x"}},
      {"an invite", Element("x", "2", "invite"), {"a", "b"}, {"x"}},
      {"no from", Element("x", "", Data("lifeGift", 1)), {"a", "b"}, {"x"}},
      {"a gift from a non-friend", Element("x", "9", Data("lifeGift", 1)), {"a", "b"}, {}},
      {"a second gift of one friend: the first kept", Element("x", "3", Data("lifeGift", 1)), {"a", "x"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fb.graph["me/friends"].body = {{"data", json::array({{{"id", "2"}, {"name", "Two"}},
                                                         {{"id", "3"}, {"name", "Three"}}})}};
    fb.graph["/me/apprequests"].body = {
        {"data", json::array({Element("a", "2", Data("lifeRequest", 1)), c.bad,
                              Element("b", "3", Data("lifeGift", 1))})}};
    fb.graph["/?batch="].batch = json::array();
    fb.graphCalls.clear();
    controller = std::make_unique<FBController>();
    std::vector<std::string> listed;
    // The handler writes to a local vector, so it is unsubscribed below before that vector goes
    // out of scope at the end of the pass.
    EventManager::Subscribe<EvFacebookAppRequestsRecieved>(this, &listed, [&](const EvFacebookAppRequestsRecieved& e) {
      for (const auto& r : e.appRequests) listed.push_back(r.postId);
    });
    EventManager::Broadcast(EvFacebookGetAppRequests{});
    // Several rounds, because handling one answer can start the next call: friends, requests, then
    // the deletion.
    for (int i = 0; i < 4; ++i) fb.Flush();
    EXPECT_EQ(listed, c.listed);
    std::vector<std::string> deleted;
    for (const auto& [method, path] : fb.graphCalls) {
      if (method != "POST") continue;
      // Cuts off the 8 characters of "/?batch="; the rest is a JSON array of operations whose
      // relative_url is the post id.
      for (const auto& d : json::parse(path.substr(8))) deleted.push_back(d["relative_url"]);
    }
    EXPECT_EQ(deleted, c.deleted);
    EventManager::Unsubscribe<EvFacebookAppRequestsRecieved>(this, &listed);
    controller.reset();
  }
}

TEST_F(AppRequestsTest, DeletionsGoInBatchesOf50WithOneCompletion) {
  struct Case {
    const char* name;
    size_t ids;
    bool errorInAnswer;
    std::vector<size_t> batches;
    std::optional<bool> wasError;
  };
  // 60 ids need two calls, 50 and 10, but report once. With no ids there is no call at all, and
  // the completion must still come, without an error, or the caller would wait forever.
  const Case cases[] = {{"60 ids", 60, false, {50, 10}, false},
                        {"an error body in an answer", 3, true, {3}, true},
                        {"nothing to delete", 0, false, {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller = std::make_unique<FBController>();
    // Cleared after the controller is built, because the loop below reads each recorded path as a
    // deletion batch without looking at the method.
    fb.graphCalls.clear();
    json answer = json::array({{{"code", 200}, {"body", R"({"success":true})"}}});
    // The body is JSON text inside the answer. One element with an error object makes the whole
    // deletion count as failed, even beside a successful one.
    if (c.errorInAnswer) answer.push_back({{"code", 400}, {"body", R"({"error":{"message":"no"}})"}});
    fb.graph["/?batch="].batch = answer;
    std::vector<std::string> ids;
    for (size_t i = 0; i < c.ids; ++i) ids.push_back("p" + std::to_string(i));
    std::vector<bool> completions;
    EventManager::Broadcast(EvFacebookDeleteAppRequestsById{ids, [&](bool e) { completions.push_back(e); }});
    for (int i = 0; i < 4; ++i) fb.Flush();
    std::vector<size_t> batches;
    for (const auto& [method, path] : fb.graphCalls) batches.push_back(json::parse(path.substr(8)).size());
    EXPECT_EQ(batches, c.batches);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], *c.wasError);
    controller.reset();
  }
}

// A shared address ends in the whole seconds since the game started, so that no two are alike;
// a cancelled share without error still counts, an error does not.
TEST_F(AppRequestsTest, ASharedAddressCarriesTheSecondsSinceStart) {
  controller = std::make_unique<FBController>();
  struct Case {
    double sinceStart;
    std::string error;
    bool cancelled;
    std::string url;
    int calls;
  };
  // Fractions are cut, not rounded: 125.9 gives r=125 and 0.4 gives r=0. In the offline case the
  // dialog is still opened with its address, but the callback does not run.
  const Case cases[] = {{125.9, "", false, "https://share.example/a.html?r=125", 1},
                        {0.4, "", true, "https://share.example/a.html?r=0", 1},
                        {3600.0, "offline", false, "https://share.example/a.html?r=3600", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    fb.shares.clear();
    fb.dialogResult = {c.error, c.cancelled, {}};
    platform::Time::realtimeSinceStartup = c.sinceStart;
    int calls = 0;
    EventManager::Broadcast(EvFacebookShareLink{"https://share.example/a.html", [&] { ++calls; }});
    fb.Flush();
    EXPECT_EQ(fb.shares, std::vector<std::string>{c.url});
    EXPECT_EQ(calls, c.calls);
  }
  // Logged out, or with no address, nothing is shared.
  fb.shares.clear();
  // The first call fails on the address alone, while still logged in; the second has an address
  // and fails on the login alone.
  EventManager::Broadcast(EvFacebookShareLink{"", nullptr});
  fb.loggedIn = false;
  EventManager::Broadcast(EvFacebookShareLink{"https://share.example/a.html", nullptr});
  EXPECT_TRUE(fb.shares.empty());
  // The clock is a static shared by the whole program, so it is put back for the tests that
  // follow.
  platform::Time::Reset();
}

// The gift controller between a scripted balance, deletion and dialog.
class LifeGiftTest : public ::testing::Test {
 public:
  void SetUp() override {
    EventManager::CleanUp();
    cfg.maxLivesGiftCount = 5;
    cfg.secondsUnallowedToMakeLifeGifts = 100;
    // Built after both limits are set, so that the configuration in force carries 5 lives and 100
    // seconds.
    config.emplace(cfg);
    EventManager::Subscribe<SyncConsumable>(this, &lives, [this](SyncConsumable& r) {
      if (r.type == ConsumableType::Life) r.count = lives;
    });
    EventManager::Subscribe<SyncUnlimitedLives>(this, &unlimited,
                                                [this](SyncUnlimitedLives& r) { r.enabled = unlimited; });
    // The clock is given in milliseconds, while now and lastSent are in seconds.
    EventManager::Subscribe<SyncCurrentTime>(this, &now, [this](SyncCurrentTime& r) { r.time = now * 1000; });
    EventManager::Subscribe<SyncLastTimestampOfLifeGift>(this, &lastSent, [this](SyncLastTimestampOfLifeGift& r) {
      r.timeStamp = lastSent;
    });
    EventManager::Subscribe<EvSaveTimeOfLifeGift>(this, &saved,
                                                  [this](const EvSaveTimeOfLifeGift& e) { saved.push_back(e.userid); });
    EventManager::Subscribe<EvFacebookDeleteAppRequestsById>(this, &deletions,
                                                             [this](const EvFacebookDeleteAppRequestsById& e) {
                                                               deletions.push_back(e.postIds);
                                                               // Answers at once, inside the controller's own
                                                               // broadcast, so the steps that follow the deletion
                                                               // are finished when the outer Broadcast returns.
                                                               e.onFinishCallbackOrNull(deleteFails);
                                                             });
    EventManager::Subscribe<EvAddConsumable>(this, &added, [this](const EvAddConsumable& e) { added.push_back(e.count); });
    // The network reaches each friend once, and no stranger.
    EventManager::Subscribe<EvFbSendLifes>(this, &sent, [this](const EvFbSendLifes& e) {
      // Keeps the list exactly as the controller sent it, repeats and strangers included; what the
      // dialog reached is worked out separately below.
      sent.push_back(e.idsOrNull.value_or(std::vector<std::string>{}));
      std::vector<std::string> reached;
      for (const auto& id : sent.back()) {
        if (dialogSends && !strangers.count(id) &&
            std::find(reached.begin(), reached.end(), id) == reached.end()) {
          reached.push_back(id);
        }
      }
      if (e.onDoneOrNull) e.onDoneOrNull(dialogSends, reached);
    });
    EventManager::Subscribe<EvLifeSendingComplete>(this, &completes, [this](const EvLifeSendingComplete&) { ++completes; });
    EventManager::Subscribe<EvTakeOrSendLifeGiftsDone>(this, &done, [this](const EvTakeOrSendLifeGiftsDone&) { ++done; });
    EventManager::Subscribe<SyncOpenWindow>(this, &windows, [this](SyncOpenWindow& r) { windows.push_back(r.id); });
    // Created last, when the handlers it relies on are already subscribed.
    GameObject::Create("gifts")->AddComponent<LifeGiftController>();
  }
  void TearDown() override { EventManager::CleanUp(); }

  // Shared, because the controller sets selectedToDelete on the very object the test holds, and
  // the test reads the mark back.
  static std::shared_ptr<FBAppRequest> Gift(const std::string& post, const std::string& from) {
    return std::make_shared<FBAppRequest>(from, "", post, Data("lifeGift", 1));
  }
  static std::shared_ptr<FBAppRequest> Ask(const std::string& post, const std::string& from) {
    return std::make_shared<FBAppRequest>(from, "", post, Data("lifeRequest", 1));
  }

  platform::Engine engine;
  platform::LogCapture log;
  GameConfig cfg;
  std::optional<ScopedGameConfig> config;
  int32_t lives = 3;
  bool unlimited = false;
  int64_t now = 1000;
  int64_t lastSent = 0;
  bool deleteFails = false;
  bool dialogSends = true;
  std::set<std::string> strangers;
  std::vector<std::string> saved;
  std::vector<std::vector<std::string>> deletions;
  std::vector<int32_t> added;
  std::vector<std::vector<std::string>> sent;
  int completes = 0;
  int done = 0;
  std::vector<WindowID> windows;
};

TEST_F(LifeGiftTest, TakingGiftsFollowsTheBalanceTheLimitAndTheQuietPeriod) {
  struct Case {
    const char* name;
    std::function<void(LifeGiftTest&)> arrange;
    std::vector<std::shared_ptr<FBAppRequest>> requests;
    // One inner list for each deletion broadcast. A press that goes ahead first deletes the taken
    // gifts, even if that list is empty, and after a successful send deletes the answered
    // requests.
    std::vector<std::vector<std::string>> deletions;
    // {0} means that a grant of zero lives was broadcast, {} that none was.
    std::vector<int32_t> added;
    std::vector<std::vector<std::string>> sent;
    std::vector<bool> marked;
    std::vector<WindowID> windows;
    int done;
    std::vector<std::string> saved;  // who a life reached
  };
  const auto friendEntry = [](const std::string& id) {
    // The empty post id marks a friend picked from a list: there is no request on the network to
    // delete, so such an entry gets a life but adds nothing to the deletions.
    return std::make_shared<FBAppRequest>(id, "Friend", "", "lifeRequest", 0);
  };
  // In the first case 5 - 3 leaves room for two gifts, so g3 stays unmarked and the Info window
  // opens. In the third, 1000 - 900 is exactly the 100 seconds, which still counts as quiet: the
  // gift is taken but nothing goes back. In the last, 9 is not reached and 3 is reached once for
  // two requests; the three requests are settled, yet a life is saved for 3 alone.
  const Case cases[] = {
      {"balance 3 of 5, three gifts: two taken, the third refused and kept",
       nullptr, {Gift("g1", "2"), Gift("g2", "3"), Gift("g3", "4")}, {{"g1", "g2"}}, {2}, {{"2", "3"}},
       {true, true, false}, {WindowID::Info}, 1, {"2", "3"}},
      {"unlimited lives: requests still answered, deleted once the life went",
       [](LifeGiftTest& t) { t.unlimited = true; }, {Gift("g1", "2"), Ask("a1", "3")}, {{}, {"a1"}}, {0},
       {{"3"}}, {false, true}, {WindowID::Info}, 1, {"3"}},
      {"a life sent exactly the quiet period ago: taken, none sent back",
       [](LifeGiftTest& t) { t.lastSent = t.now - 100; }, {Gift("g1", "2")}, {{"g1"}}, {1}, {}, {true}, {}, 1, {}},
      {"friend entries only: an empty deletion, lives sent", nullptr, {friendEntry("2")}, {{}}, {0}, {{"2"}},
       {true}, {}, 1, {"2"}},
      {"all marked already: nothing happens", [](LifeGiftTest& t) { t.lives = 6; },
       {[] { auto g = Gift("g1", "2"); g->selectedToDelete = true; return g; }()}, {}, {}, {}, {true},
       {WindowID::Info}, 0, {}},
      {"a deletion error rolls the marks back and grants nothing",
       [](LifeGiftTest& t) { t.deleteFails = true; }, {Gift("g1", "2"), Ask("a1", "3")}, {{"g1"}}, {}, {},
       {false, false}, {WindowID::Info}, 1, {}},
      {"a cancelled dialog leaves requests and friends as they were, the gift taken",
       [](LifeGiftTest& t) { t.dialogSends = false; }, {Ask("a1", "3"), friendEntry("2"), Gift("g1", "4")},
       {{"g1"}}, {1}, {{"3", "2", "4"}}, {false, false, true}, {}, 1, {}},
      {"a request of someone the network does not reach: settled, no life counted",
       [](LifeGiftTest& t) { t.strangers = {"9"}; }, {Ask("a1", "9"), Ask("a2", "3"), Ask("a3", "3")},
       {{}, {"a1", "a2", "a3"}}, {0}, {{"9", "3", "3"}}, {true, true, true}, {}, 1, {"3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture serves the whole table, so the world and the records return to their defaults
    // before a case arranges its own.
    lives = 3;
    unlimited = false;
    lastSent = 0;
    deleteFails = false;
    dialogSends = true;
    strangers.clear();
    deletions.clear();
    added.clear();
    sent.clear();
    saved.clear();
    windows.clear();
    done = 0;
    if (c.arrange) c.arrange(*this);
    EventManager::Broadcast(EvTakeOrSendLifeGifts{c.requests});
    EXPECT_EQ(deletions, c.deletions);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(sent, c.sent);
    std::vector<bool> marked;
    for (const auto& r : c.requests) marked.push_back(r->selectedToDelete);
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(windows, c.windows);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(saved, c.saved);
  }
  // A request whose answer was cancelled is answered by the next press.
  dialogSends = false;
  deletions.clear();
  const auto ask = Ask("a7", "3");
  EventManager::Broadcast(EvTakeOrSendLifeGifts{{ask}});
  EXPECT_FALSE(ask->selectedToDelete);
  dialogSends = true;
  EventManager::Broadcast(EvTakeOrSendLifeGifts{{ask}});
  EXPECT_TRUE(ask->selectedToDelete);
  // The cancelled press made one empty deletion; the second press made another empty one and then,
  // its life sent, deleted a7.
  EXPECT_EQ(deletions, (std::vector<std::vector<std::string>>{{}, {}, {"a7"}}));
  // A gift taken once is not taken again.
  added.clear();
  deleteFails = false;
  lives = 3;
  auto gift = Gift("g9", "2");
  EventManager::Broadcast(EvTakeOrSendLifeGifts{{gift}});
  EventManager::Broadcast(EvTakeOrSendLifeGifts{{gift}});
  // The scripted balance stays at 3 after the grant, so there would be room for a second life; the
  // mark left on the gift is what stops it.
  EXPECT_EQ(added, std::vector<int32_t>{1});
}

TEST_F(LifeGiftTest, ASentLifeCountsOnlyOnceTheDialogSentIt) {
  dialogSends = false;
  EventManager::Broadcast(EvSendLifeTo{"2"});
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(completes, 0);
  dialogSends = true;
  EventManager::Broadcast(EvSendLifeTo{"2"});
  // The same friend again: this path counts both sends, with no quiet period applied.
  EventManager::Broadcast(EvSendLifeTo{"2"});
  EXPECT_EQ(saved, (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(completes, 2);
  // The cancelled attempt is included: the dialog was opened three times but completed twice.
  EXPECT_EQ(sent.size(), 3u);
}

// Two local profiles on one network database exchange a life.
TEST(LocalSocialNetworkTest, TwoProfilesAreFriendsAndExchangeALife) {
  platform::Engine engine;
  const std::string db = (std::filesystem::path(::testing::TempDir()) / "social_pair.db").string();
  // Clears what an earlier run may have left; removing a file that is not there is no error.
  std::filesystem::remove(db);
  const char* script = R"({"accounts": [{"id": "1001", "name": "Ada"}, {"id": "1002", "name": "Bo"},
                                        {"id": "1003", "name": "Cy"}],
                           "friendships": [["1001", "1002"]], "defaultDelayMs": 0})";
  platform::LocalSocialNetwork a;
  platform::LocalSocialNetwork b;
  std::string error;
  ASSERT_TRUE(a.Open(db, platform::SocialScript::Parse(script, "test"), &error)) << error;
  ASSERT_TRUE(b.Open(db, platform::SocialScript::Parse(script, "test"), &error)) << error;
  // a keeps the account it starts with, 1001 (Ada), and b becomes 1002 (Bo). The two objects share
  // nothing but the database file.
  ASSERT_TRUE(b.SetAccount("1002"));
  a.LogInWithReadPermissions({}, nullptr);
  b.LogInWithReadPermissions({}, nullptr);
  // Logins, dialogs and graph calls are answered when the object is advanced, so each side needs
  // its own Advance before its result is read.
  a.Advance(1);
  b.Advance(1);
  // Stops here on failure, since the lines below dereference the current tokens.
  ASSERT_TRUE(a.IsLoggedIn() && b.IsLoggedIn());
  // Each token is its own owner's, and tokens are not stored in the clear.
  EXPECT_EQ(a.CheckToken(a.CurrentAccessToken()->token), "1001");
  EXPECT_EQ(b.CheckToken(b.CurrentAccessToken()->token), "1002");
  EXPECT_EQ(a.CheckToken("guess"), "");

  platform::DialogResult sentTo;
  a.AppRequest({"m", "t", std::vector<std::string>{"1002", "1003", "1002"}, std::nullopt,
                Data("lifeGift", 5)},
               [&](const platform::DialogResult& r) { sentTo = r; });
  a.Advance(1);
  // Not a friend: not reached; a friend named twice: one request.
  EXPECT_EQ(sentTo.recipients, std::vector<std::string>{"1002"});
  platform::GraphResult got;
  b.Graph("/me/apprequests", "GET", [&](const platform::GraphResult& r) { got = r; });
  b.Advance(1);
  ASSERT_EQ(got.body["data"].size(), 1u);
  const std::string postId = got.body["data"][0]["id"];
  EXPECT_EQ(got.body["data"][0]["from"]["id"], "1001");
  // Only the recipient deletes it.
  platform::GraphResult del;
  const std::string batch = json::array({{{"method", "DELETE"}, {"relative_url", postId}}}).dump();
  // a sent the request but did not receive it, so its deletion must come back as an error and
  // leave the request in place for b.
  a.Graph("/?batch=" + batch, "POST", [&](const platform::GraphResult& r) { del = r; });
  a.Advance(1);
  EXPECT_TRUE(FBController::CheckBatchError(del.batch));
  b.Graph("/?batch=" + batch, "POST", [&](const platform::GraphResult& r) { del = r; });
  b.Advance(1);
  EXPECT_FALSE(FBController::CheckBatchError(del.batch));
  // Confirms in the stored data that the deletion took place, not merely that the answer held no
  // error.
  EXPECT_EQ(b.RequestCount("1002"), 0);
  std::filesystem::remove(db);
}

}  // namespace
}  // namespace tc
