#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/profile/PrivateGameState.h"

namespace tc {

namespace platform {
class Archive;
struct OtherUsersGameStateData;
}  // namespace platform

class GameConfigController;
struct EvFacebookAppFriendsRecieved;
struct EvLevelStarted;
struct EvLevelCompleted;
struct EvNimbrelLoginStatusChanged;

// One row of a level's friends leaderboard.
class LeaderboardUser {
 public:
  // Keeps the first run of word characters of `name`; a row with a picture is a fake player.
  LeaderboardUser(std::string userId, int32_t score, std::string_view name, bool isMe,
                  bool allowedToPresent, std::string fakeSpriteOrNull = {});

  std::string userId;
  int32_t score = 0;
  std::string name;
  bool isMe = false;
  bool allowedToPresent = false;
  bool isFake = false;
  std::string fakeSpriteOrNull;  // a sprite name; empty: none

  void HeartPresented() { allowedToPresent = false; }
};

// The first run of letters, digits, marks or connector punctuation (in the Unicode sense).
std::string FirstWordRun(std::string_view text);

enum class FakeLeaderboardUserScoreFormila : int32_t { Zero = 0, One = 1, Two = 2, Three = 3, Four = 4 };

struct FakeLeaderboardUserInfo {
  static constexpr int32_t MIN_SCORE = 50;
  std::string name;  // a text key
  std::string id;
  FakeLeaderboardUserScoreFormila scoreFormula = FakeLeaderboardUserScoreFormila::Two;
  std::string sprite;

  static int32_t GetScoreFor(int32_t star1, int32_t star2, int32_t star3,
                             FakeLeaderboardUserScoreFormila scoreFormula);
  void Serialize(platform::Archive& a);
};

struct LeaderBoardSettings {
  static constexpr const char* kPath = "config/leaderboard_settings.json";
  std::vector<FakeLeaderboardUserInfo> userListFakeInfos;
  FakeLeaderboardUserInfo myFakeLeaderboardInfo;
  int32_t maxFriendsCoountInLeaderBoard = 30;

  void Serialize(platform::Archive& a);
  // The settings of the current engine's data; the defaults (error logged) when unreadable.
  static LeaderBoardSettings Load(const std::string& path = kPath);
};

// Friends' best scores of one level.
class LeaderBoardInfo {
 public:
  void UpdateUserScore(const std::string& userId, int32_t score);
  const std::vector<std::pair<std::string, int32_t>>& Entries() const { return scores_; }

 private:
  std::vector<std::pair<std::string, int32_t>> scores_;  // in the order first seen
};

enum class LeaderboardSatus : int32_t { NotInitialized = 0, Requesting = 1, Ready = 2 };

struct SyncLeaderboardForLevel : Request {
  LevelId levelId;
  std::vector<LeaderboardUser> leaderBoardInfos;
  int32_t newScore = 0;
};
struct EvLeaderBoardUpdated {};

// How a peer's public game state text read.
enum class PublicStateRead { Read, Skipped, Unreadable };
// Reads {"ScoreDictionary": {level: score}} (member name in any letter case). Texts over 64 KB
// are skipped unread; a score that is not a 32-bit integer makes the text unreadable.
PublicStateRead ReadPeerPublicState(std::string_view text, ScoreDictionary& out);
// At most 200 characters of an outside text, control characters escaped: safe for a log line.
std::string LogSafeExcerpt(std::string_view text, size_t maxChars = 200);

// The friends leaderboard of every level: asks friends' published best scores in batches,
// publishes the player's own after each win and builds a level's rows on request.
class LeaderboardController {
 public:
  static constexpr size_t kMaxPeerStateBytes = 64 * 1024;

  LeaderboardController(GameConfigController& gameConfig, LeaderBoardSettings settings);
  ~LeaderboardController();
  LeaderboardController(const LeaderboardController&) = delete;
  LeaderboardController& operator=(const LeaderboardController&) = delete;
  void Dispose();

  LeaderboardSatus Status() const { return status_; }
  const std::vector<std::string>& RequestedFriendsIds() const { return requestedFriendsIds_; }
  // The score map as last published.
  const ScoreDictionary& PublishedScores() { return publicGameState_.GetScoreDictionary(); }

 private:
  void TryRequestFriends();
  void AskSomeFriends();
  void SetReady();
  void Publish();
  void OnOtherUsersGameStateDataLoaded(const platform::OtherUsersGameStateData& data);
  bool TakeOpenAsk(const platform::OtherUsersGameStateData& data);
  void UpdateFriendScore(const std::string& levelId, const std::string& userId, int32_t score);

  void OnFacebookAppFriendsRecieved(const EvFacebookAppFriendsRecieved& e);
  void OnLevelStarted(const EvLevelStarted& e);
  void OnLevelCompleted(const EvLevelCompleted& e);
  void OnSyncLeaderboardForLevel(SyncLeaderboardForLevel& r);
  void OnNimbrelLoginStatusChanged(const EvNimbrelLoginStatusChanged& e);

  GameConfigController& gameConfig_;
  LeaderBoardSettings settings_;
  PublicGameState publicGameState_;
  std::map<std::string, LeaderBoardInfo> levels_;
  std::vector<std::string> requestedFriendsIds_;
  std::vector<std::string> friendsIds_;
  LeaderboardSatus status_ = LeaderboardSatus::NotInitialized;
  LevelId prevLeevelId_ = LevelId::None();
  int32_t prevScore_ = 0;
  // The batches asked for and not answered yet. The service answers everybody who asks for
  // public states on one callback (the login asks for the player's own): an answer is this
  // controller's only when it names players of one of these batches.
  std::vector<std::vector<std::string>> openAsks_;
  // Wins that came while friends were being asked for: published once ready.
  std::vector<std::pair<std::string, int32_t>> pendingScores_;
  bool subscribed_ = false;
};

}  // namespace tc
