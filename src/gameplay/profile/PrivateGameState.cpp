#include "gameplay/profile/PrivateGameState.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace tc {

namespace {

using OJson = nlohmann::ordered_json;

// ---- writing: compact text, keys in declared order ----

class Writer {
 public:
  explicit Writer(size_t reserve) { out_.reserve(reserve); }

  void Raw(char c) { out_ += c; }
  void Raw(std::string_view s) { out_ += s; }
  void Key(std::string_view k) {
    out_ += '"';
    out_ += k;
    out_ += "\":";
  }
  void Int(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Bool(bool v) { out_ += v ? "true" : "false"; }
  // Escaped as the JSON library writes it.
  void Str(std::string_view s) {
    out_ += '"';
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            static const char* kHex = "0123456789abcdef";
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
          } else {
            out_ += ch;
          }
      }
    }
    out_ += '"';
  }
  void OptStr(const std::optional<std::string>& s) {
    if (s) {
      Str(*s);
    } else {
      out_ += "null";
    }
  }
  template <class E>
  void Enum(E e) {
    Int(static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(e)));
  }
  template <class T, class F>
  void List(const std::vector<T>& items, F&& each) {
    out_ += '[';
    bool first = true;
    for (const T& item : items) {
      if (!first) out_ += ',';
      first = false;
      each(item);
    }
    out_ += ']';
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

void WriteLevelId(Writer& w, const LevelId& id) {
  w.Raw("{\"caseId\":");
  w.Enum(id.caseId);
  w.Raw(",\"index\":");
  w.Int(id.index);
  w.Raw('}');
}

void WriteCase(Writer& w, const CaseStats& c) {
  w.Raw("{\"id\":");
  w.Enum(c.id);
  w.Raw(",\"levelStats\":");
  w.List(c.levelStats, [&](const LevelStats& s) {
    w.Raw("{\"score\":");
    w.Int(s.score);
    w.Raw(",\"stars\":");
    w.Int(s.stars);
    w.Raw(",\"winsCount\":");
    w.Int(s.winsCount);
    w.Raw(",\"attemptsCount\":");
    w.Int(s.attemptsCount);
    w.Raw(",\"rewardReceived\":");
    w.Int(s.rewardReceived);
    w.Raw('}');
  });
  const StoryLineState& s = c.storyLineState;
  w.Raw(",\"storyLineState\":{\"levelId\":");
  WriteLevelId(w, s.levelId);
  w.Raw(",\"type\":");
  w.Enum(s.type);
  w.Raw(",\"storyObjectIndex\":");
  w.Int(s.storyObjectIndex);
  w.Raw(",\"storyObjectStep\":");
  w.Int(s.storyObjectStep);
  w.Raw(",\"shown\":");
  w.Bool(s.shown);
  w.Raw("},\"lastStateViewedByUser\":");
  w.Enum(c.lastStateViewedByUser);
  w.Raw(",\"newCaseNotificationShown\":");
  w.Bool(c.newCaseNotificationShown);
  w.Raw(",\"MaxAvailableLevel\":");
  w.Int(c.MaxAvailableLevel());
  w.Raw('}');
}

// ---- reading: strict kinds, unknown keys ignored, absent keys keep their values ----

[[noreturn]] void Fail(std::string_view key, std::string_view what) {
  throw RecordError("\"" + std::string(key) + "\": " + std::string(what));
}

template <class T>
T ReadInt(const OJson& j, std::string_view key) {
  if (!j.is_number_integer()) Fail(key, "expected a whole number");
  if (j.is_number_unsigned()) {
    const auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) Fail(key, "number out of range");
    return static_cast<T>(u);
  }
  const auto v = j.get<int64_t>();
  if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
    Fail(key, "number out of range");
  }
  return static_cast<T>(v);
}

template <class E>
E ReadEnum(const OJson& j, std::string_view key) {
  return static_cast<E>(ReadInt<std::underlying_type_t<E>>(j, key));
}

bool ReadBool(const OJson& j, std::string_view key) {
  if (!j.is_boolean()) Fail(key, "expected true or false");
  return j.get<bool>();
}

std::optional<std::string> ReadOptStr(const OJson& j, std::string_view key) {
  if (j.is_null()) return std::nullopt;
  if (!j.is_string()) Fail(key, "expected a text");
  return j.get<std::string>();
}

void RequireObject(const OJson& j, std::string_view key) {
  if (!j.is_object()) Fail(key, "expected an object");
}

template <class T, class F>
std::vector<T> ReadList(const OJson& j, std::string_view key, F&& each) {
  if (!j.is_array()) Fail(key, "expected an array");
  std::vector<T> out;
  out.reserve(j.size());
  for (const auto& e : j) {
    T item{};
    each(e, item);
    out.push_back(std::move(item));
  }
  return out;
}

// Calls `field(key, value)` for every member of an object.
template <class F>
void Members(const OJson& j, std::string_view key, F&& field) {
  RequireObject(j, key);
  for (const auto& [k, v] : j.items()) field(k, v);
}

LevelId ReadLevelId(const OJson& j, std::string_view key) {
  LevelId id;
  Members(j, key, [&](const std::string& k, const OJson& v) {
    if (k == "caseId") id.caseId = ReadEnum<CaseId>(v, k);
    if (k == "index") id.index = ReadInt<int32_t>(v, k);
  });
  return id;
}

void ReadCase(const OJson& j, CaseStats& c) {
  Members(j, "CaseStats", [&](const std::string& k, const OJson& v) {
    if (k == "id") {
      c.id = ReadEnum<CaseId>(v, k);
    } else if (k == "levelStats") {
      c.levelStats = ReadList<LevelStats>(v, k, [](const OJson& e, LevelStats& s) {
        Members(e, "levelStats", [&](const std::string& lk, const OJson& lv) {
          if (lk == "score") s.score = ReadInt<int32_t>(lv, lk);
          if (lk == "stars") s.stars = ReadInt<int32_t>(lv, lk);
          if (lk == "winsCount") s.winsCount = ReadInt<int32_t>(lv, lk);
          if (lk == "attemptsCount") s.attemptsCount = ReadInt<int32_t>(lv, lk);
          if (lk == "rewardReceived") s.rewardReceived = ReadInt<int32_t>(lv, lk);
        });
      });
    } else if (k == "storyLineState") {
      StoryLineState& s = c.storyLineState;
      Members(v, k, [&](const std::string& sk, const OJson& sv) {
        if (sk == "levelId") s.levelId = ReadLevelId(sv, sk);
        if (sk == "type") s.type = ReadEnum<StoryPointType>(sv, sk);
        if (sk == "storyObjectIndex") s.storyObjectIndex = ReadInt<int32_t>(sv, sk);
        if (sk == "storyObjectStep") s.storyObjectStep = ReadInt<int32_t>(sv, sk);
        if (sk == "shown") s.shown = ReadBool(sv, sk);
      });
    } else if (k == "lastStateViewedByUser") {
      c.lastStateViewedByUser = ReadEnum<ViewedCaseState>(v, k);
    } else if (k == "newCaseNotificationShown") {
      c.newCaseNotificationShown = ReadBool(v, k);
    }
    // "MaxAvailableLevel" is worked out, never read.
  });
}

bool SameSkill(const UserSkill& a, const UserSkill& b) {
  return a.skill == b.skill && a.levels == b.levels && a.levelsStars == b.levelsStars;
}

}  // namespace

// ---- CaseStats ----

LevelStats CaseStats::GetLevelStats(int32_t levelIndex) const {
  if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= levelStats.size()) return LevelStats::Empty();
  return levelStats[static_cast<size_t>(levelIndex)];
}

void CaseStats::ValidateLevelStats(int32_t levelIndex) {
  if (levelIndex < 0) return;
  while (levelStats.size() <= static_cast<size_t>(levelIndex)) levelStats.push_back(LevelStats::Empty());
}

bool CaseStats::UpdateLevelStats(int32_t levelIndex, const LevelStats& value, int32_t maxLevels) {
  if (levelIndex < 0 || levelIndex >= maxLevels) return false;
  ValidateLevelStats(levelIndex);
  LevelStats& old = levelStats[static_cast<size_t>(levelIndex)];
  LevelStats merged = old;
  if (!value.levelFailed) {
    merged.score = std::max(old.score, value.score);
    merged.stars = std::max(old.stars, value.stars);
  }
  merged.winsCount = value.winsCount;
  merged.attemptsCount = value.attemptsCount;
  old = merged;
  return true;
}

bool CaseStats::UpdateRewardReceived(int32_t levelIndex, LevelRewardType type, int32_t maxLevels) {
  if (levelIndex < 0 || levelIndex >= maxLevels) return false;
  ValidateLevelStats(levelIndex);
  levelStats[static_cast<size_t>(levelIndex)].SetRewardReceived(static_cast<int32_t>(type));
  return true;
}

int32_t CaseStats::GetEarnedStars() const {
  int32_t sum = 0;
  for (const auto& s : levelStats) sum += s.stars;
  return sum;
}

int32_t CaseStats::MaxAvailableLevel() const {
  int32_t n = 0;
  for (const auto& s : levelStats) n += s.stars > 0;
  return n;
}

// ---- scores ----

void ScoreDictionary::UpdateScore(const std::string& levelId, int32_t score) {
  for (auto& [k, v] : entries_) {
    if (k == levelId) {
      if (score > v) v = score;
      return;
    }
  }
  entries_.emplace_back(levelId, score);
}

const int32_t* ScoreDictionary::Find(std::string_view levelId) const {
  for (const auto& [k, v] : entries_) {
    if (k == levelId) return &v;
  }
  return nullptr;
}

std::string PublicGameState::ToJson() const {
  Writer w(64 + scoreDictionary_.size() * 24);
  w.Raw("{\"ScoreDictionary\":{");
  bool first = true;
  for (const auto& [k, v] : scoreDictionary_.Entries()) {
    if (!first) w.Raw(',');
    first = false;
    w.Str(k);
    w.Raw(':');
    w.Int(v);
  }
  w.Raw("}}");
  return w.Take();
}

PublicGameState PublicGameState::FromJson(std::string_view text) {
  OJson j;
  try {
    j = OJson::parse(text);
  } catch (const OJson::exception& e) {
    throw RecordError(e.what());
  }
  PublicGameState state;
  Members(j, "PublicGameState", [&](const std::string& k, const OJson& v) {
    if (k != "ScoreDictionary") return;
    Members(v, k, [&](const std::string& level, const OJson& score) {
      state.scoreDictionary_.UpdateScore(level, ReadInt<int32_t>(score, level));
    });
  });
  return state;
}

// ---- the record ----

PrivateGameState::PrivateGameState() = default;

int32_t PrivateGameState::LevelsCountOf(CaseId id) const {
  return levelsCountOf_ ? levelsCountOf_(id) : std::numeric_limits<int32_t>::max();
}

void PrivateGameState::SetCaseStatsList(std::vector<CaseStats> list) {
  if (list == caseStats_) return;
  caseStats_ = std::move(list);
  isDirty_ = true;
}

void PrivateGameState::SetSegmentName(const std::optional<std::string>& name) {
  if (segmentName_ && !segmentName_->empty()) return;  // a known segment stays
  segmentName_ = name;
  isDirty_ = true;
}

void PrivateGameState::SetLastCompletedMilestone(const std::optional<std::string>& name) {
  lastCompletedMilestone_ = name;
  isDirty_ = true;
}

void PrivateGameState::SetUserSkill(const tc::UserSkill& skill) {
  if (SameSkill(skill, userSkill_)) return;
  userSkill_ = skill;
  isDirty_ = true;
}

void PrivateGameState::SetGift(const std::string& userid, int64_t timeStamp) {
  isDirty_ = true;
  for (auto& [k, v] : gifts_) {
    if (k == userid) {
      v = timeStamp;
      return;
    }
  }
  gifts_.emplace_back(userid, timeStamp);
}

namespace {

template <class List, class Match, class Make>
auto& FindOrAdd(List& list, bool& dirty, Match&& match, Make&& make) {
  for (auto& e : list) {
    if (match(e)) return e;
  }
  list.push_back(make());
  dirty = true;
  return list.back();
}

}  // namespace

CaseStats& PrivateGameState::GetCaseStats(CaseId id) {
  return FindOrAdd(caseStats_, isDirty_, [&](const CaseStats& c) { return c.id == id; },
                   [&] { return CaseStats(id); });
}

TutorialStats& PrivateGameState::GetTutorialStats(TutorialId id) {
  return FindOrAdd(hintStats_, isDirty_, [&](const TutorialStats& t) { return t.id == id; },
                   [&] { return TutorialStats{id, 0}; });
}

AchievementStats& PrivateGameState::GetAchievementStats(AchievementId id) {
  return FindOrAdd(achievementStats_, isDirty_, [&](const AchievementStats& a) { return a.id == id; },
                   [&] { return AchievementStats{id, 0, false}; });
}

SpecialOfferStats& PrivateGameState::GetSpecialOfferStats(SpecialOfferId id) {
  return FindOrAdd(offers_, isDirty_, [&](const SpecialOfferStats& o) { return o.id == id; },
                   [&] { return SpecialOfferStats{id, false, false, 0, 0}; });
}

LocalPushNotificationStats& PrivateGameState::GetLocalPushNotificationStats(
    LocalPushNotificationType type) {
  return FindOrAdd(notifications_, isDirty_,
                   [&](const LocalPushNotificationStats& n) { return n.type == type; },
                   [&] { return LocalPushNotificationStats{type, 0}; });
}

ChallengeTrailsEventStats& PrivateGameState::GetChallengeTrailsEventStats(CaseId id,
                                                                           int64_t startTime) {
  if (startTime > 0) {
    for (auto& t : trails_) {
      if (t.id == id && t.startTime == startTime) return t;
    }
  } else {
    if (startTime == 0) {
      for (auto& t : trails_) {
        if (t.id == id && t.startTime == 0) return t;
      }
    }
    for (auto& t : trails_) {
      if (t.id == id) return t;
    }
  }
  ChallengeTrailsEventStats made;
  made.id = id;
  made.startTime = startTime > 0 ? startTime : 0;
  trails_.push_back(made);
  isDirty_ = true;
  return trails_.back();
}

LevelStats PrivateGameState::GetLevelStats(const LevelId& id) {
  return GetCaseStats(id.caseId).GetLevelStats(id.index);
}

bool PrivateGameState::UpdateLevelStats(const LevelId& id, const LevelStats& stats) {
  const int32_t limit = LevelsCountOf(id.caseId);
  if (!GetCaseStats(id.caseId).UpdateLevelStats(id.index, stats, limit)) return false;
  isDirty_ = true;
  return true;
}

bool PrivateGameState::UpdateLevelRewarardReceived(const LevelId& id, LevelRewardType type) {
  const int32_t limit = LevelsCountOf(id.caseId);
  if (!GetCaseStats(id.caseId).UpdateRewardReceived(id.index, type, limit)) return false;
  isDirty_ = true;
  return true;
}

void PrivateGameState::UpdateUserSkill(int32_t skill, int32_t levelStars, const LevelId& levelId) {
  userSkill_.Update(skill, levelStars, levelId);
  isDirty_ = true;
}

bool PrivateGameState::IsStoryPointShown(const LevelId& levelId, StoryPointType type) {
  const StoryLineState& s = GetCaseStats(levelId.caseId).storyLineState;
  if (s.levelId.index > levelId.index) return true;
  if (s.levelId == levelId && static_cast<uint8_t>(s.type) > static_cast<uint8_t>(type)) return true;
  return s.levelId == levelId && s.type == type && s.shown;
}

bool PrivateGameState::ChangeStoryLineState(const StoryLineState& state,
                                            const std::function<bool()>& repeatAllowed) {
  if (IsStoryPointShown(state.levelId, state.type) && !(repeatAllowed && repeatAllowed())) {
    return false;
  }
  GetCaseStats(state.levelId.caseId).storyLineState = state;
  isDirty_ = true;
  return true;
}

ScoreDictionary PrivateGameState::GetFullLevelScores() const {
  ScoreDictionary scores;
  for (const auto& c : caseStats_) {
    for (size_t i = 0; i < c.levelStats.size(); ++i) {
      scores.UpdateScore(ToString(LevelId(c.id, static_cast<int32_t>(i))), c.levelStats[i].score);
    }
  }
  return scores;
}

bool operator==(const PrivateGameState& a, const PrivateGameState& b) {
  return a.ToJson() == b.ToJson() && a.isDirty_ == b.isDirty_;
}

std::string PrivateGameState::ToJson() const {
  size_t levels = 0;
  for (const auto& c : caseStats_) levels += c.levelStats.size();
  Writer w(512 + levels * 90 + trails_.size() * 130 + gifts_.size() * 48);
  w.Raw("{\"CaseStats\":");
  w.List(caseStats_, [&](const CaseStats& c) { WriteCase(w, c); });
  w.Raw(",\"SegmentName\":");
  w.OptStr(segmentName_);
  w.Raw(",\"LastCompletedMilestone\":");
  w.OptStr(lastCompletedMilestone_);
  w.Raw(",\"UserSkill\":{\"skill\":");
  w.Int(userSkill_.skill);
  w.Raw(",\"levels\":");
  w.List(userSkill_.levels, [&](const LevelId& id) { WriteLevelId(w, id); });
  w.Raw(",\"levelsStars\":");
  w.List(userSkill_.levelsStars, [&](int32_t s) { w.Int(s); });
  w.Raw("},\"LifeTimerSavedTime\":");
  w.Int(lifeTimerSavedTime_);
  w.Raw(",\"TimeChallangeTrailSavedTime\":");
  w.Int(timeChallangeTrailSavedTime_);
  w.Raw(",\"FacebookRewardRecieved\":");
  w.Bool(facebookRewardRecieved_);
  w.Raw(",\"DatesOfFacebookHeartGifts\":{");
  bool first = true;
  for (const auto& [k, v] : gifts_) {
    if (!first) w.Raw(',');
    first = false;
    w.Str(k);
    w.Raw(':');
    w.Int(v);
  }
  w.Raw("},\"UnlimitedLives\":");
  w.Bool(unlimitedLives_);
  w.Raw(",\"LastPlayedCaseId\":");
  w.Enum(lastPlayedCaseId_);
  w.Raw(",\"LastPlayedChapterId\":");
  w.Int(lastPlayedChapterId_);
  w.Raw(",\"IsInLevel\":");
  w.Bool(isInLevel_);
  w.Raw(",\"IsPayingUser\":");
  w.Bool(isPayingUser_);
  w.Raw(",\"AppRating\":");
  w.Int(appRating_);
  w.Raw(",\"CurrentTileSetType\":");
  w.Enum(currentTileSetType_);
  w.Raw(",\"HintStats\":");
  w.List(hintStats_, [&](const TutorialStats& t) {
    w.Raw("{\"id\":");
    w.Enum(t.id);
    w.Raw(",\"showsCount\":");
    w.Int(t.showsCount);
    w.Raw('}');
  });
  w.Raw(",\"AchievementStats\":");
  w.List(achievementStats_, [&](const AchievementStats& a) {
    w.Raw("{\"id\":");
    w.Enum(a.id);
    w.Raw(",\"counter\":");
    w.Int(a.counter);
    w.Raw(",\"completed\":");
    w.Bool(a.completed);
    w.Raw('}');
  });
  w.Raw(",\"ChallengeTrailsEventStats\":");
  w.List(trails_, [&](const ChallengeTrailsEventStats& t) {
    w.Raw("{\"id\":");
    w.Enum(t.id);
    w.Raw(",\"rewardGrantedIndex\":");
    w.Int(t.rewardGrantedIndex);
    w.Raw(",\"introDialogWasShown\":");
    w.Bool(t.introDialogWasShown);
    w.Raw(",\"wasRead\":");
    w.Bool(t.wasRead);
    w.Raw(",\"startTime\":");
    w.Int(t.startTime);
    w.Raw(",\"gameplayTimeLeft\":");
    w.Int(t.gameplayTimeLeft);
    w.Raw('}');
  });
  w.Raw(",\"SpecialOfferStats\":");
  w.List(offers_, [&](const SpecialOfferStats& o) {
    w.Raw("{\"id\":");
    w.Enum(o.id);
    w.Raw(",\"wasShown\":");
    w.Bool(o.wasShown);
    w.Raw(",\"purchased\":");
    w.Bool(o.purchased);
    w.Raw(",\"activationTimeInMS\":");
    w.Int(o.activationTimeInMS);
    w.Raw(",\"triggerIndex\":");
    w.Int(o.triggerIndex);
    w.Raw('}');
  });
  w.Raw(",\"LocalPushNotificationStats\":");
  w.List(notifications_, [&](const LocalPushNotificationStats& n) {
    w.Raw("{\"type\":");
    w.Enum(n.type);
    w.Raw(",\"time\":");
    w.Int(n.time);
    w.Raw('}');
  });
  w.Raw(",\"IsDirty\":");
  w.Bool(isDirty_);
  w.Raw('}');
  return w.Take();
}

PrivateGameState PrivateGameState::FromJson(std::string_view text) {
  OJson j;
  try {
    j = OJson::parse(text);
  } catch (const OJson::exception& e) {
    throw RecordError(e.what());
  }
  PrivateGameState r;
  Members(j, "PrivateGameState", [&](const std::string& k, const OJson& v) {
    if (k == "CaseStats") {
      // Lists, the map and the skill record are filled in place: no setter, no mark.
      r.caseStats_ = ReadList<CaseStats>(v, k, [](const OJson& e, CaseStats& c) { ReadCase(e, c); });
    } else if (k == "SegmentName") {
      r.SetSegmentName(ReadOptStr(v, k));
    } else if (k == "LastCompletedMilestone") {
      r.SetLastCompletedMilestone(ReadOptStr(v, k));
    } else if (k == "UserSkill") {
      Members(v, k, [&](const std::string& sk, const OJson& sv) {
        if (sk == "skill") r.userSkill_.skill = ReadInt<int32_t>(sv, sk);
        if (sk == "levels") {
          r.userSkill_.levels = ReadList<LevelId>(sv, sk, [&](const OJson& e, LevelId& id) {
            id = ReadLevelId(e, sk);
          });
        }
        if (sk == "levelsStars") {
          r.userSkill_.levelsStars = ReadList<int32_t>(
              sv, sk, [&](const OJson& e, int32_t& s) { s = ReadInt<int32_t>(e, sk); });
        }
      });
    } else if (k == "LifeTimerSavedTime") {
      r.SetLifeTimerSavedTime(ReadInt<int64_t>(v, k));
    } else if (k == "TimeChallangeTrailSavedTime") {
      r.SetTimeChallangeTrailSavedTime(ReadInt<int64_t>(v, k));
    } else if (k == "FacebookRewardRecieved") {
      r.SetFacebookRewardRecieved(ReadBool(v, k));
    } else if (k == "DatesOfFacebookHeartGifts") {
      Members(v, k, [&](const std::string& id, const OJson& stamp) {
        r.gifts_.emplace_back(id, ReadInt<int64_t>(stamp, id));
      });
    } else if (k == "UnlimitedLives") {
      r.SetUnlimitedLives(ReadBool(v, k));
    } else if (k == "LastPlayedCaseId") {
      r.SetLastPlayedCaseId(ReadEnum<CaseId>(v, k));
    } else if (k == "LastPlayedChapterId") {
      r.SetLastPlayedChapterId(ReadInt<int32_t>(v, k));
    } else if (k == "IsInLevel") {
      r.SetIsInLevel(ReadBool(v, k));
    } else if (k == "IsPayingUser") {
      r.SetIsPayingUser(ReadBool(v, k));
    } else if (k == "AppRating") {
      r.SetAppRating(ReadInt<int32_t>(v, k));
    } else if (k == "CurrentTileSetType") {
      r.SetCurrentTileSetType(ReadEnum<ConsumableType>(v, k));
    } else if (k == "HintStats") {
      r.hintStats_ = ReadList<TutorialStats>(v, k, [&](const OJson& e, TutorialStats& t) {
        Members(e, k, [&](const std::string& tk, const OJson& tv) {
          if (tk == "id") t.id = ReadEnum<TutorialId>(tv, tk);
          if (tk == "showsCount") t.showsCount = ReadInt<int32_t>(tv, tk);
        });
      });
    } else if (k == "AchievementStats") {
      r.achievementStats_ = ReadList<AchievementStats>(v, k, [&](const OJson& e, AchievementStats& a) {
        Members(e, k, [&](const std::string& ak, const OJson& av) {
          if (ak == "id") a.id = ReadEnum<AchievementId>(av, ak);
          if (ak == "counter") a.counter = ReadInt<int32_t>(av, ak);
          if (ak == "completed") a.completed = ReadBool(av, ak);
        });
      });
    } else if (k == "ChallengeTrailsEventStats") {
      r.trails_ = ReadList<ChallengeTrailsEventStats>(
          v, k, [&](const OJson& e, ChallengeTrailsEventStats& t) {
            Members(e, k, [&](const std::string& tk, const OJson& tv) {
              if (tk == "id") t.id = ReadEnum<CaseId>(tv, tk);
              if (tk == "rewardGrantedIndex") t.rewardGrantedIndex = ReadInt<int32_t>(tv, tk);
              if (tk == "introDialogWasShown") t.introDialogWasShown = ReadBool(tv, tk);
              if (tk == "wasRead") t.wasRead = ReadBool(tv, tk);
              if (tk == "startTime") t.startTime = ReadInt<int64_t>(tv, tk);
              if (tk == "gameplayTimeLeft") t.gameplayTimeLeft = ReadInt<int32_t>(tv, tk);
            });
          });
    } else if (k == "SpecialOfferStats") {
      r.offers_ = ReadList<SpecialOfferStats>(v, k, [&](const OJson& e, SpecialOfferStats& o) {
        Members(e, k, [&](const std::string& ok, const OJson& ov) {
          if (ok == "id") o.id = ReadEnum<SpecialOfferId>(ov, ok);
          if (ok == "wasShown") o.wasShown = ReadBool(ov, ok);
          if (ok == "purchased") o.purchased = ReadBool(ov, ok);
          if (ok == "activationTimeInMS") o.activationTimeInMS = ReadInt<int64_t>(ov, ok);
          if (ok == "triggerIndex") o.triggerIndex = ReadInt<int32_t>(ov, ok);
        });
      });
    } else if (k == "LocalPushNotificationStats") {
      r.notifications_ = ReadList<LocalPushNotificationStats>(
          v, k, [&](const OJson& e, LocalPushNotificationStats& n) {
            Members(e, k, [&](const std::string& nk, const OJson& nv) {
              if (nk == "type") n.type = ReadEnum<LocalPushNotificationType>(nv, nk);
              if (nk == "time") n.time = ReadInt<int64_t>(nv, nk);
            });
          });
    } else if (k == "IsDirty") {
      r.isDirty_ = ReadBool(v, k);
    }
  });
  return r;
}

}  // namespace tc
