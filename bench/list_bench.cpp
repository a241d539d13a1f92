// The recycling list and the leaderboard behind it. Targets: a 1,000-row list scrolled at 60
// frames a second (visible-row update and row refresh) under 0.1 ms a frame with no allocation
// once the pool is warm; a level's leaderboard for 500 friends built under 1 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/Nimbrel.h"
#include "services/FacebookEvents.h"
#include "services/LeaderboardController.h"
#include "services/NimbrelSdkServices.h"
#include "ui/ScrollRectOptimiser.h"

namespace {

using tc::platform::GameObject;
using tc::platform::RectTransform;

// A row that writes its place and score into fixed buffers, as a drawn row would.
class BenchRow : public tc::IListOptimisedElement<int> {
 public:
  const int& data() const override { return item_; }
  bool Up() const override { return up_; }
  void SetUp(bool up) override { up_ = up; }
  void Refresh(int index, const int& item) override {
    index_ = index;
    item_ = item;
    Refresh();
  }
  // Formats from the stored place and score, so it can be repeated without new data; the
  // two-argument form stores them first and then comes here. Places count from 1, so index 0 is
  // written as "1".
  void Refresh() override {
    std::snprintf(place_, sizeof place_, "%d", index_ + 1);
    std::snprintf(score_, sizeof score_, "%d", item_);
    benchmark::DoNotOptimize(place_);
    benchmark::DoNotOptimize(score_);
  }

 private:
  int item_ = 0;
  int index_ = 0;
  bool up_ = false;
  // The longest 32-bit integer, "-2147483648", takes 12 bytes with its terminator, so 16 hold any
  // value and a refresh needs no heap string.
  char place_[16] = {};
  char score_[16] = {};
};

class BenchList : public tc::ScrollRectOptimiser<int, BenchRow> {
 protected:
  // A fixed height, so no row has to be built to measure it. The viewport's 350 is not a multiple
  // of 100, so rows are cut by its edges while scrolling.
  float MeasureRow() override { return 100.f; }
  BenchRow* CreateRow(tc::platform::Transform& parent) override {
    GameObject* o = GameObject::Create("Row", &parent);
    o->AddComponent<RectTransform>();
    return o->AddComponent<BenchRow>();
  }
};

void BM_ScrollThousandRows(benchmark::State& state) {
  tc::platform::Engine engine;
  GameObject* root = GameObject::Create("List");
  // The root stays inactive until the viewport, content and group are assigned, so the list finds
  // all three when it is activated. Init comes after that.
  root->SetActive(false);
  root->AddComponent<RectTransform>();
  GameObject* viewport = GameObject::Create("Viewport", &root->GetTransform());
  viewport->AddComponent<RectTransform>()->sizeDelta = {300.f, 350.f};
  GameObject* content = GameObject::Create("Content", &viewport->GetTransform());
  content->AddComponent<RectTransform>();
  GameObject* group = GameObject::Create("Rows", &content->GetTransform());
  group->AddComponent<RectTransform>();
  auto* list = root->AddComponent<BenchList>();
  list->viewPort.Set(viewport);
  list->content.Set(content);
  list->layoutGroup.Set(group);
  root->SetActive(true);
  std::vector<int> rows(1000);
  // Scores fall by 37 a row, from 100000 to 63037, so neighbouring rows never format the same
  // text.
  for (int i = 0; i < 1000; ++i) rows[static_cast<size_t>(i)] = 100000 - i * 37;
  list->Init(rows);
  // 600 px a second at 60 frames a second, end to end and back.
  const float end = list->ContentSize() - list->ViewSize();
  // The frame lambda keeps position and step between calls, so the timed loop goes on from where
  // the warm-up stopped. A step past either end is undone and taken the other way: from 0 with
  // step -10, position becomes -10, step turns to 10, and adding 20 gives 10. Position therefore
  // stays between 0 and end.
  float position = 0.f;
  float step = 10.f;
  auto frame = [&] {
    position += step;
    if (position > end || position < 0.f) {
      step = -step;
      position += 2.f * step;
    }
    list->SetScrollPosition(position);
  };
  // Warm the pool: one pass end to end.
  for (int i = 0; i < 1000 * 100 / 10 + 10; ++i) frame();
  // Read after the warm-up, whose 10,010 frames cover 100,100 px, more than 1,000 rows of 100, so
  // rows created on the first pass are not charged to the timed frames.
  const long allocsBefore = AllocationCount();
  for (auto _ : state) frame();
  state.counters["allocs/frame"] =
      static_cast<double>(AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
  state.counters["visibleRows"] = static_cast<double>(list->VisibleElements().size());
}
BENCHMARK(BM_ScrollThousandRows)->Unit(benchmark::kMicrosecond);

// Stands in for the native SDK: it names the provider when asked and gives every other call an
// empty string. Data arrives only when the benchmark calls Deliver.
class SilentNative : public tc::platform::INimbrelNative {
 public:
  std::string Call(std::string_view method, const nlohmann::json&) override {
    return method == "getUserProvider" ? "facebook" : std::string{};
  }
  // Sends the scores in as one text message, the way a native callback would, so parsing it
  // happens here, before the timed loop.
  void Deliver(const nlohmann::json& data) {
    SendMessage("OtherUsersGameStateLoaded", nlohmann::json{{"data", data}, {"provider", "facebook"}}.dump());
  }
};

void BM_LeaderboardOfFiveHundredFriends(benchmark::State& state) {
  using namespace tc;
  tc::platform::Engine engine;
  // Subscriptions and the SDK instance are shared by the whole process, so both are cleared before
  // this benchmark sets up its own.
  EventManager::CleanUp();
  tc::platform::Nimbrel::Instance().Reset();
  SilentNative native;
  // The native object lives on this function's stack, so the previous one is kept and put back
  // before returning.
  auto* previous = tc::platform::Nimbrel::SetNative(&native);
  std::vector<std::string> friends;
  for (int i = 0; i < 500; ++i) friends.push_back(std::to_string(2000 + i));
  // Only the address matters: it identifies the owner and key of the subscriptions below.
  static const char key = 0;
  EventManager::Subscribe<SyncFbLoggedIn>(&key, &key, [](SyncFbLoggedIn& r) {
    r.isLoggedIn = true;
    r.userId = "1001";
  });
  // This handler refers to the local friends vector, so it must be removed by CleanUp before the
  // function returns.
  EventManager::Subscribe<SyncFacebookGetAppFriends>(&key, &key, [&](SyncFacebookGetAppFriends& r) {
    for (const auto& id : friends) r.AddFriend(id, "Friend " + id);
  });
  EventManager::Subscribe<SyncFacebookFriendName>(&key, &key, [](SyncFacebookFriendName& r) { r.name = "Friend " + r.userId; });
  EventManager::Subscribe<SyncLevelGoal>(&key, &key, [](SyncLevelGoal& r) { r.scoreForFirstStar = 2000; });
  EventManager::Subscribe<SyncNimbrelLoginStatus>(&key, &key, [](SyncNimbrelLoginStatus& r) { r.status = NimbrelLoginStatus::Social; });
  // Every level gets the same played result, whichever one is asked for.
  EventManager::Subscribe<SyncLevelStats>(&key, &key, [](SyncLevelStats& r) {
    r.levelStats.score = 4321;
    r.levelStats.attemptsCount = 1;
  });
  // A fixed clock keeps anything that depends on the time equal from run to run.
  EventManager::Subscribe<SyncCurrentTime>(&key, &key, [](SyncCurrentTime& r) { r.time = 1'700'000'000'000; });
  GameConfigController config;
  LeaderBoardSettings settings;
  // As high as the number of friends, so the limit does not shorten the list being measured.
  settings.maxFriendsCoountInLeaderBoard = 500;
  const LevelId level(CaseId::TUT, 2);
  {
    // The controller must exist before the friends are announced and the scores delivered, or it
    // would miss both. The enclosing block destroys it before the subscriptions and the native
    // object are taken away.
    LeaderboardController controller(config, settings);
    EventManager::Broadcast(EvFacebookAppFriendsRecieved{true, 500});
    nlohmann::json data = nlohmann::json::object();
    for (int i = 0; i < 500; ++i) {
      // 7919 shares no factor with 9000, so the 500 scores are all different and out of order:
      // 1000, 8919, 7838 and so on. Each friend's value is itself dumped to a string, so the
      // message holds JSON text inside JSON.
      data[friends[static_cast<size_t>(i)]] =
          nlohmann::json{{"ScoreDictionary", {{ToString(level), 1000 + (i * 7919) % 9000}}}}.dump();
    }
    native.Deliver(data);
    size_t rows = 0;
    for (auto _ : state) {
      // A new request each time keeps rows from piling up across iterations; growing its vector is
      // part of the measured cost.
      SyncLeaderboardForLevel r;
      r.levelId = level;
      EventManager::SyncBroadcast(r);
      rows = r.leaderBoardInfos.size();
      benchmark::DoNotOptimize(r.leaderBoardInfos.data());
    }
    // Taken from the last request, so a list that came out short shows up beside the timing.
    state.counters["rows"] = static_cast<double>(rows);
  }
  EventManager::CleanUp();
  tc::platform::Nimbrel::SetNative(previous);
  tc::platform::Nimbrel::Instance().Reset();
}
BENCHMARK(BM_LeaderboardOfFiveHundredFriends)->Unit(benchmark::kMicrosecond);

}  // namespace

TC_QUIET_BENCHMARK_MAIN()
