/*
 * Checks level statistics end to end: two events broadcast inside a live engine become one HTTP
 * request, which a receiver in the same process decodes to JSON. RemoteStatistics turns the events
 * into records and sends them through the current HttpClient, while the loop pumps that client and
 * moves the clock until a request has arrived. The checks run after the receiver has stopped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/StatisticsReceiver.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Preferences.h"
#include "platform/http/HttpClient.h"
#include "runtime/ClockWorld.h"
#include "services/RemoteStatistics.h"

namespace tc {
namespace {

using nlohmann::json;

class StatisticsReceiverTest : public testing::ClockWorld {};

// The game's own stream, over real HTTP to the loopback receiver, arrives as it was recorded.
TEST_F(StatisticsReceiverTest, EachRequestDecodesToWhatTheLevelRecorded) {
  // The request handler and the polling loop both use the list while the receiver runs, so both
  // take this lock; the checks after Stop read it without.
  std::mutex lock;
  std::vector<json> received;
  StatisticsReceiver receiver;
  ASSERT_TRUE(receiver.Start(0, [&](const json& request) {
    const std::lock_guard guard(lock);
    received.push_back(request);
  }));
  const auto count = [&] {
    const std::lock_guard guard(lock);
    return received.size();
  };

  platform::HttpClient http;
  platform::HttpClient* previousHttp = platform::HttpClient::SetCurrent(&http);
  platform::ScopedMemoryPreferences prefs;
  prefs->SetInt(RemoteStatistics::kPreference, 1);
  {
    platform::Engine engine;
    auto* stats = platform::GameObject::Create("Stats")->AddComponent<RemoteStatistics>();
    stats->maxLogsPerRequest = 10;
    stats->googleScriptUrl = "http://127.0.0.1:" + std::to_string(receiver.Port()) + "/exec";

    EventManager::Broadcast(EvLevelStarted{LevelId(CaseId::KZQ, 2), 60, 120});
    SyncLightning lightning(MatchReason::Lightning);
    EventManager::SyncBroadcast(lightning);
    int64_t now = 0;
    // Gives up after 200 turns, about 10 seconds if each wait lasts its full 50 ms, so a lost
    // request fails the size check below.
    for (int i = 0; i < 200 && count() < 1; ++i) {
      http.WaitForAnswer(std::chrono::milliseconds(50));
      http.Pump();
      Tick(now += 10);
    }
  }
  platform::HttpClient::SetCurrent(previousHttp);
  receiver.Stop();

  ASSERT_EQ(received.size(), 1u) << "a start alone waits for a full batch; the lightning flushes";
  const json& request = received[0];
  EXPECT_EQ(request["path"], "/exec");
  EXPECT_EQ(request["startIndex"], "1");
  ASSERT_EQ(request["records"].size(), 2u);
  // Level index 2 goes out as "3"; the event's 60 and 120 arrive under "7" and "6".
  EXPECT_EQ(request["records"][0],
            (json{{"record", 1}, {"1", "0"}, {"2", "Start"}, {"3", "KZQ"}, {"5", "3"},
                  {"6", "120"}, {"7", "60"}}));
  EXPECT_EQ(request["records"][1]["2"], "Lightning");
  EXPECT_EQ(request["records"][1]["3"], "Lightning");
}

}  // namespace
}  // namespace tc
