/*
 * Gathers friends' level scores and answers requests for a level's leaderboard. Friend ids come
 * from Facebook, a limited random batch of them is asked for through the Nimbrel SDK, and the
 * returned JSON is checked and stored per level. Until a batch is answered the status stays
 * Requesting and the player's own wins wait; becoming Ready publishes them. A leaderboard request
 * combines the own row, configured fake players and stored friends, then sorts them. The score
 * remembered at level start lets the panel animate from the old best to the new one.
 */
#include "services/LeaderboardController.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include <nlohmann/json.hpp>

#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Sprites.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/EnumerableExtensions.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "services/FacebookEvents.h"
#include "services/FBController.h"
#include "services/Localization.h"
#include "services/NimbrelSdkServices.h"

namespace tc {

using nlohmann::json;
using platform::Log;

namespace {

bool IsWordChar(char32_t c) {
  // ASCII is decided here without a locale, so plain names give the same result everywhere.
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  // The C locale classifies only ASCII; the UTF-8 one knows letters and digits of every script.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // newlocale returns null when the locale is missing; letters outside ASCII then end a word, and
  // only the marks listed below still count.
  if (utf8 && iswalnum_l(static_cast<wint_t>(c), utf8)) return true;
  // Combining marks and connector punctuation count as word characters too.
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F)) {
    return true;
  }
  return c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 || c == 0xFE34 ||
         (c >= 0xFE4D && c <= 0xFE4F) || c == 0xFF3F;
}

int64_t ServerSeconds() {
  SyncCurrentTime now;
  now.timerType = TimerType::ServerLogic;
  return EventManager::SyncBroadcast(now).time / 1000;
}

// The id is written even when the player is logged out, so callers should go by the returned flag.
bool FbLoggedIn(std::string* userId = nullptr) {
  SyncFbLoggedIn r;
  EventManager::SyncBroadcast(r);
  if (userId) *userId = r.userId;
  return r.isLoggedIn;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for negative values, which a plain char above
           // 0x7F can have.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Skips leading characters that are not word characters and stops at the first one after the run:
// "  Anna Maria" gives "Anna", "Jean-Luc" gives "Jean", and "!!!" gives an empty text.
std::string FirstWordRun(std::string_view text) {
  std::string out;
  bool inRun = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const std::u32string one = platform::DecodeUtf8(platform::Utf8Prefix(text.substr(i), 1));
    const std::string_view bytes = platform::Utf8Prefix(text.substr(i), 1);
    // Advances by at least one byte, so a broken sequence with an empty prefix cannot stall the
    // loop.
    i += std::max<size_t>(1, bytes.size());
    const bool word = !one.empty() && IsWordChar(one[0]);
    if (word) {
      out.append(text.substr(start, i - start));
      inRun = true;
    } else if (inRun) {
      break;
    }
  }
  return out;
}

// A non-empty sprite is what makes a user fake. Initialisers run in the order of declaration, so
// isFake has to be declared before fakeSpriteOrNull, whose move takes the text away.
LeaderboardUser::LeaderboardUser(std::string userId_, int32_t score_, std::string_view name_,
                                 bool isMe_, bool allowedToPresent_, std::string fakeSprite)
    : userId(std::move(userId_)),
      score(score_),
      name(FirstWordRun(name_)),
      isMe(isMe_),
      allowedToPresent(allowedToPresent_),
      isFake(!fakeSprite.empty()),
      fakeSpriteOrNull(std::move(fakeSprite)) {}

// Places a fake player relative to the level's star thresholds. With star1 at 1000, Zero gives 700
// and One gives 900; Three and Four take star2 and star3, and other values take star1 itself.
int32_t FakeLeaderboardUserInfo::GetScoreFor(int32_t star1, int32_t star2, int32_t star3,
                                             FakeLeaderboardUserScoreFormila scoreFormula) {
  int64_t value = star1;
  switch (scoreFormula) {
    case FakeLeaderboardUserScoreFormila::Zero: value = int64_t{star1} - 300; break;
    case FakeLeaderboardUserScoreFormila::One: value = int64_t{star1} - 100; break;
    case FakeLeaderboardUserScoreFormila::Three: value = star2; break;
    case FakeLeaderboardUserScoreFormila::Four: value = star3; break;
    default: value = star1; break;
  }
  // The sum is done in 64 bits so a very low threshold cannot wrap round, and the result never
  // falls below MIN_SCORE.
  return static_cast<int32_t>(std::max<int64_t>(MIN_SCORE, value));
}

void FakeLeaderboardUserInfo::Serialize(platform::Archive& a) {
  // The enum passes through an integer that is copied in before and back after, so the same code
  // serves reading and writing.
  int32_t formula = static_cast<int32_t>(scoreFormula);
  a.Field("name", name).Field("id", id).Field("scoreFormula", formula).Field("sprite", sprite);
  scoreFormula = static_cast<FakeLeaderboardUserScoreFormila>(formula);
}

void LeaderBoardSettings::Serialize(platform::Archive& a) {
  a.Field("userListFakeInfos", userListFakeInfos)
      .Field("myFakeLeaderboardInfo", myFakeLeaderboardInfo)
      .Field("maxFriendsCoountInLeaderBoard", maxFriendsCoountInLeaderBoard);
}

// Falls back to default settings when there is no engine, no readable file or no valid content;
// the last two are logged.
LeaderBoardSettings LeaderBoardSettings::Load(const std::string& path) {
  LeaderBoardSettings settings;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return settings;
  std::string error;
  const auto text = engine->ReadData(path, &error);
  if (!text) {
    Log::Error(error);
    return settings;
  }
  try {
    // Filled separately and moved over only after the check, so a failure halfway leaves the
    // defaults untouched.
    LeaderBoardSettings read;
    platform::FromJson(platform::ParseJson(*text, path), read, path);
    if (read.maxFriendsCoountInLeaderBoard < 1) {
      throw std::runtime_error(path + ": maxFriendsCoountInLeaderBoard must be at least 1");
    }
    settings = std::move(read);
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
  return settings;
}

// Keeps the best score per user: 300 followed by 200 stays 300. New users go to the end, and that
// order later decides ties between friends.
void LeaderBoardInfo::UpdateUserScore(const std::string& userId, int32_t score) {
  for (auto& [id, s] : scores_) {
    if (id == userId) {
      if (s < score) s = score;
      return;
    }
  }
  scores_.emplace_back(userId, score);
}

PublicStateRead ReadPeerPublicState(std::string_view text, ScoreDictionary& out) {
  // Checked before parsing, so an oversized text costs no parsing work.
  if (text.size() > LeaderboardController::kMaxPeerStateBytes) return PublicStateRead::Skipped;
  // The final false turns parse exceptions off; a failure comes back as a discarded value instead.
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    // An empty text yields nothing at all, like the JSON null.
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return blank ? PublicStateRead::Skipped : PublicStateRead::Unreadable;
  }
  if (j.is_null()) return PublicStateRead::Skipped;
  if (!j.is_object()) return PublicStateRead::Unreadable;
  ScoreDictionary scores;
  for (const auto& [key, value] : j.items()) {
    // The key matches in any letter case and other members are ignored. An object without it still
    // counts as Read, with no scores.
    if (!EqualsNoCase(key, "ScoreDictionary")) continue;
    if (!value.is_object()) return PublicStateRead::Unreadable;
    for (const auto& [level, score] : value.items()) {
      if (!score.is_number_integer()) return PublicStateRead::Unreadable;
      // An unsigned value above INT64_MAX is capped first; a plain cast could turn it negative and
      // let it pass the range check below.
      const auto n = score.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(score.get<uint64_t>(), INT64_MAX))
                                                : score.get<int64_t>();
      // One score out of range rejects the whole text. The output is assigned only at the end, so
      // the caller never sees part of a dictionary.
      if (n < INT32_MIN || n > INT32_MAX) return PublicStateRead::Unreadable;
      scores.UpdateScore(level, static_cast<int32_t>(n));
    }
  }
  out = std::move(scores);
  return PublicStateRead::Read;
}

// The limit counts characters, not bytes, so no UTF-8 sequence is cut. Control characters become
// hex escapes, a line feed for instance \x0a, which keeps an entry on one log line; bytes from
// 0x80 up pass unchanged.
std::string LogSafeExcerpt(std::string_view text, size_t maxChars) {
  const std::string_view cut = platform::Utf8Prefix(text, static_cast<int>(maxChars));
  std::string out;
  out.reserve(cut.size());
  for (const char ch : cut) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  if (cut.size() < text.size()) out += "...";
  return out;
}

LeaderboardController::LeaderboardController(GameConfigController& gameConfig, LeaderBoardSettings settings)
    : gameConfig_(gameConfig), settings_(std::move(settings)) {
  EventManager::Subscribe<&LeaderboardController::OnFacebookAppFriendsRecieved>(this);
  EventManager::Subscribe<&LeaderboardController::OnLevelStarted>(this);
  EventManager::Subscribe<&LeaderboardController::OnLevelCompleted>(this);
  EventManager::Subscribe<&LeaderboardController::OnSyncLeaderboardForLevel>(this);
  EventManager::Subscribe<&LeaderboardController::OnNimbrelLoginStatusChanged>(this);
  platform::Nimbrel::Instance().UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Add(
      this, [this](const platform::OtherUsersGameStateData& d) { OnOtherUsersGameStateDataLoaded(d); });
  subscribed_ = true;
  // Comes last, so an answer arriving during the request finds all handlers in place.
  TryRequestFriends();
}

LeaderboardController::~LeaderboardController() { Dispose(); }

void LeaderboardController::Dispose() {
  // Makes a second call harmless, which matters because the destructor calls Dispose even after an
  // explicit one.
  if (!subscribed_) return;
  subscribed_ = false;
  EventManager::Unsubscribe<&LeaderboardController::OnFacebookAppFriendsRecieved>(this);
  EventManager::Unsubscribe<&LeaderboardController::OnLevelStarted>(this);
  EventManager::Unsubscribe<&LeaderboardController::OnLevelCompleted>(this);
  EventManager::Unsubscribe<&LeaderboardController::OnSyncLeaderboardForLevel>(this);
  EventManager::Unsubscribe<&LeaderboardController::OnNimbrelLoginStatusChanged>(this);
  platform::Nimbrel::Instance().UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Remove(this);
}

void LeaderboardController::TryRequestFriends() {
  if (FbLoggedIn()) {
    Log::Debug("LeaderboardController OnFBLoggedIn friends asked");
    status_ = LeaderboardSatus::Requesting;
    EventManager::Broadcast(EvFacebookGetAppFriends{});
  } else {
    // Logged out, there are no friends to wait for, so the controller is ready at once.
    SetReady();
  }
}

void LeaderboardController::OnNimbrelLoginStatusChanged(const EvNimbrelLoginStatusChanged& e) {
  if (e.status == NimbrelLoginStatus::Guest || e.status == NimbrelLoginStatus::Social) TryRequestFriends();
}

void LeaderboardController::OnFacebookAppFriendsRecieved(const EvFacebookAppFriendsRecieved&) {
  SyncFacebookGetAppFriends friends;
  EventManager::SyncBroadcast(friends);
  // The new answer replaces the waiting ids, while requestedFriendsIds_ remains and prevents a
  // friend from being asked about again.
  friendsIds_.clear();
  for (const auto& f : friends.appFriends) friendsIds_.push_back(f.userId);
  Log::Debug(Format("OnFriendsRecievedFromFacebook count='{0}'", friendsIds_.size()));
  AskSomeFriends();
}

// Takes up to the limit of friends not asked about before, in random order. With a limit of 2,
// friends A, B and C, and A already asked about, B and C form the batch.
void LeaderboardController::AskSomeFriends() {
  std::vector<std::string> taken;
  const auto limit = static_cast<size_t>(std::max(0, settings_.maxFriendsCoountInLeaderBoard));
  for (const std::string& id : EnumerableExtensions::Shuffle(friendsIds_)) {
    if (taken.size() >= limit) break;
    if (std::find(requestedFriendsIds_.begin(), requestedFriendsIds_.end(), id) != requestedFriendsIds_.end()) continue;
    // The friends list may name somebody twice; the batch must not.
    if (std::find(taken.begin(), taken.end(), id) != taken.end()) continue;
    taken.push_back(id);
  }
  for (const auto& id : taken) {
    friendsIds_.erase(std::remove(friendsIds_.begin(), friendsIds_.end(), id), friendsIds_.end());
    requestedFriendsIds_.push_back(id);
  }
  if (taken.empty()) {
    Log::Debug("No friends to request info");
    SetReady();
    return;
  }
  Log::Debug(Format("AskNimbrelSomeFriends asking count='{0}'", taken.size()));
  // Recorded before the SDK is called, so an answer delivered within that call can still be
  // matched.
  openAsks_.push_back(taken);
  auto& sdk = platform::Nimbrel::Instance();
  sdk.GetOtherUsersGameState(sdk.GetUserProvider(), taken);
}

// An answer belongs to the first batch that contains all its ids; it may name fewer. With open
// batches A, B and C, D, an answer about C closes the second, and one about A and C closes none.
bool LeaderboardController::TakeOpenAsk(const platform::OtherUsersGameStateData& data) {
  for (auto ask = openAsks_.begin(); ask != openAsks_.end(); ++ask) {
    const bool ours = std::all_of(data.data.begin(), data.data.end(), [&](const auto& entry) {
      return std::find(ask->begin(), ask->end(), entry.first) != ask->end();
    });
    if (!ours) continue;
    openAsks_.erase(ask);
    // Returns straight after the erase, which has made the loop's iterator invalid.
    return true;
  }
  return false;
}

void LeaderboardController::OnOtherUsersGameStateDataLoaded(const platform::OtherUsersGameStateData& data) {
  // An answer naming nobody goes to the oldest open batch.
  if (!TakeOpenAsk(data)) {
    Log::Debug(Format(
        "LeaderboardController: an answer about {0} players it did not ask for is left alone",
        data.data.size()));
    return;
  }
  int32_t count = 0;
  for (const auto& [userId, text] : data.data) {
    ScoreDictionary scores;
    switch (ReadPeerPublicState(text, scores)) {
      // The continue goes on with the next friend, so one unusable text does not cost the others
      // their scores.
      case PublicStateRead::Skipped: continue;
      case PublicStateRead::Unreadable:
        Log::Debug(Format("OnOtherUsersGameStateDataLoaded unparsed profile id:{0} value:{1}",
                         LogSafeExcerpt(userId, 64), LogSafeExcerpt(text)));
        continue;
      case PublicStateRead::Read: break;
    }
    for (const auto& [level, score] : scores.Entries()) UpdateFriendScore(level, userId, score);
    ++count;
  }
  Log::Debug(Format("OnOtherUsersGameStateDataLoaded friends from Nimbrel recieved count='{0}'", count));
  // Ready must be set before the broadcast: listeners ask for the leaderboard again during it, and
  // the remembered old score is only dropped in the Ready state.
  SetReady();
  EventManager::Broadcast(EvLeaderBoardUpdated{});
}

void LeaderboardController::UpdateFriendScore(const std::string& levelId, const std::string& userId, int32_t score) {
  // A score of zero or less gives the friend no row on that level.
  if (score <= 0) return;
  levels_[levelId].UpdateUserScore(userId, score);
}

void LeaderboardController::SetReady() {
  status_ = LeaderboardSatus::Ready;
  // A win while friends were being asked for is published now, so friends see it.
  if (!pendingScores_.empty() && FbLoggedIn()) Publish();
  // Cleared even when nothing was published, so wins do not carry over to a later login.
  pendingScores_.clear();
}

void LeaderboardController::OnLevelStarted(const EvLevelStarted& e) {
  prevLeevelId_ = e.id;
  SyncLevelStats stats;
  stats.levelId = e.id;
  // The best score before this attempt, kept so the leaderboard can first show the old value and
  // then count up.
  prevScore_ = EventManager::SyncBroadcast(stats).levelStats.score;
}

void LeaderboardController::OnLevelCompleted(const EvLevelCompleted& e) {
  if (e.stats.levelFailed || !FbLoggedIn()) return;
  // Queued in either state; while friends are still being asked for, the win waits for SetReady.
  pendingScores_.emplace_back(ToString(e.id), e.stats.score);
  if (status_ == LeaderboardSatus::Ready) {
    Publish();
    pendingScores_.clear();
  }
}

void LeaderboardController::Publish() {
  ScoreDictionary& map = publicGameState_.GetScoreDictionary();
  // An empty dictionary is first filled with the scores of all levels, so the published state
  // covers more than the levels just won.
  if (map.size() == 0) {
    SyncFullLevelScores all;
    publicGameState_.SetScoreDictionary(EventManager::SyncBroadcast(all).scoreDictionary);
  }
  // The dictionary is fetched anew here because it may just have been replaced.
  for (const auto& [level, score] : pendingScores_) publicGameState_.GetScoreDictionary().UpdateScore(level, score);
  platform::Nimbrel::Instance().SetPublicGameState(publicGameState_.ToJson());
  Log::Debug("LeaderboardController OnLevelCompleted mypublic profile updated");
}

void LeaderboardController::OnSyncLeaderboardForLevel(SyncLeaderboardForLevel& r) {
  std::string fbUserId;
  const bool loggedIn = FbLoggedIn(&fbUserId);
  SyncLevelStats stats;
  stats.levelId = r.levelId;
  EventManager::SyncBroadcast(stats);
  // A level never tried gives no own row, and the panel then neither focuses nor animates.
  if (stats.levelStats.attemptsCount > 0) {
    const int32_t best = stats.levelStats.score;
    // If the level began with a best of 300 and it is now 500, the row carries 300 and newScore
    // 500, which is the difference the panel animates.
    const int32_t shown = r.levelId == prevLeevelId_ ? prevScore_ : best;
    if (loggedIn) {
      r.leaderBoardInfos.emplace_back(fbUserId, shown, "", true, false);
    } else {
      r.leaderBoardInfos.emplace_back("", shown, "", true, false, settings_.myFakeLeaderboardInfo.sprite);
    }
    r.newScore = best;
    // Once answered in the Ready state the old score is forgotten, so the next request shows the
    // best directly. While friends are still loading it is kept, because the update that follows
    // asks again.
    if (status_ == LeaderboardSatus::Ready) {
      prevScore_ = 0;
      prevLeevelId_ = LevelId::None();
    }
  }

  // Fake players follow the level's thresholds; without them they sit at the minimum.
  SyncLevelGoal goal;
  goal.levelId = r.levelId;
  const int32_t star1 = EventManager::SyncBroadcast(goal).scoreForFirstStar;
  SyncLevelObject object;
  object.id = r.levelId;
  EventManager::SyncBroadcast(object);
  int32_t star2 = 0, star3 = 0;
  if (object.level) {
    const auto& s = object.level->Data().scoresForStars;
    // The first threshold comes from the level goal above, so only the second and third are read
    // here. A shorter list leaves them at 0.
    if (s.size() > 1) star2 = s[1];
    if (s.size() > 2) star3 = s[2];
  }
  for (const auto& fake : settings_.userListFakeInfos) {
    r.leaderBoardInfos.emplace_back(fake.id, FakeLeaderboardUserInfo::GetScoreFor(star1, star2, star3, fake.scoreFormula),
                                    LocalizationWrapper::GetLocalization(fake.name, "NO TRANSLATION"), false, true,
                                    fake.sprite);
  }

  SyncNimbrelLoginStatus login;
  EventManager::SyncBroadcast(login);
  if (login.status == NimbrelLoginStatus::Social) {
    // A friend may get a life if the last one was sent before this moment: with now 10000 and a
    // period of 3600 the border is 6400, so 6000 allows it and 7000 does not.
    const int64_t allowed = ServerSeconds() - gameConfig_.GetConfig().secondsUnallowedToMakeLifeGifts;
    // Uses find, since operator[] would add an empty entry for each level asked about.
    if (const auto it = levels_.find(ToString(r.levelId)); it != levels_.end()) {
      for (const auto& [id, score] : it->second.Entries()) {
        SyncFacebookFriendName name;
        name.userId = id;
        SyncLastTimestampOfLifeGift last;
        last.userid = id;
        const int64_t sent = EventManager::SyncBroadcast(last).timeStamp;
        r.leaderBoardInfos.emplace_back(id, score, EventManager::SyncBroadcast(name).name, false, sent < allowed);
      }
    }
  }

  // Highest score first, which FindLeaderboardPlaces relies on. The player leads among equal
  // scores, and other ties keep their order of insertion, so fake players stand before friends.
  std::stable_sort(r.leaderBoardInfos.begin(), r.leaderBoardInfos.end(),
                   [](const LeaderboardUser& a, const LeaderboardUser& b) {
                     if (a.score != b.score) return a.score > b.score;
                     return a.isMe && !b.isMe;
                   });
}

}  // namespace tc
