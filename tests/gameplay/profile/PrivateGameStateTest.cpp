/*
 * Checks the saved record itself, without a controller or service: its JSON text in both
 * directions, the rules by which changes merge, and the lookups. The text has to survive a load
 * and a write byte for byte, including key order, since whole texts are compared. Changes go
 * through methods that return whether they were taken and keep IsDirty in step, while reads must
 * leave the record as it was. An exception is the lookup of a trail run, which adds a run when
 * none fits. Malformed input ends in a RecordError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/PrivateGameStateController.h"

namespace tc {
namespace {

// Every key, nested records of every kind, a gift map out of alphabetical order, and texts
// that need escaping.
const std::string kGolden =
    R"({"CaseStats":[{"id":0,"levelStats":[{"score":1200,"stars":3,"winsCount":2,"attemptsCount":4,"rewardReceived":10},)"
    R"({"score":0,"stars":0,"winsCount":0,"attemptsCount":1,"rewardReceived":0}],)"
    R"("storyLineState":{"levelId":{"caseId":0,"index":4},"type":20,"storyObjectIndex":2,"storyObjectStep":1,"shown":false},)"
    R"("lastStateViewedByUser":3,"newCaseNotificationShown":true,"MaxAvailableLevel":1},)"
    R"({"id":101,"levelStats":[],"storyLineState":{"levelId":{"caseId":0,"index":0},"type":0,"storyObjectIndex":0,"storyObjectStep":0,"shown":false},)"
    R"("lastStateViewedByUser":0,"newCaseNotificationShown":false,"MaxAvailableLevel":0}],)"
    R"("SegmentName":"whales \"deluxe\"","LastCompletedMilestone":"main_menu_opened",)"
    R"("UserSkill":{"skill":7,"levels":[{"caseId":0,"index":0},{"caseId":0,"index":1}],"levelsStars":[3,0]},)"
    R"("LifeTimerSavedTime":1700000000123,"TimeChallangeTrailSavedTime":3600,"FacebookRewardRecieved":true,)"
    R"("DatesOfFacebookHeartGifts":{"zed":1700000000,"amy":1690000000},"UnlimitedLives":true,)"
    R"("LastPlayedCaseId":0,"LastPlayedChapterId":1,"IsInLevel":true,"IsPayingUser":true,"AppRating":5,)"
    R"("CurrentTileSetType":12,"HintStats":[{"id":3,"showsCount":2}],)"
    R"("AchievementStats":[{"id":8,"counter":40,"completed":true}],)"
    R"("ChallengeTrailsEventStats":[{"id":101,"rewardGrantedIndex":1,"introDialogWasShown":true,"wasRead":false,"startTime":1700000000,"gameplayTimeLeft":120}],)"
    R"("SpecialOfferStats":[{"id":2,"wasShown":true,"purchased":false,"activationTimeInMS":1700000000999,"triggerIndex":1}],)"
    R"("LocalPushNotificationStats":[{"type":1,"time":99}],"IsDirty":false})";

TEST(PrivateGameStateTest, AGoldenRecordWritesBackToTheSameText) {
  const PrivateGameState state = PrivateGameState::FromJson(kGolden);
  EXPECT_EQ(state.ToJson(), kGolden);
  EXPECT_FALSE(state.IsDirty());
  // The library's own compact writer agrees with ours.
  EXPECT_EQ(nlohmann::ordered_json::parse(kGolden).dump(), kGolden);

  // Escaped once, as the bare inside of a text or as a JSON text: it loads the same.
  const std::string quoted = nlohmann::json(kGolden).dump();
  const std::string bare = quoted.substr(1, quoted.size() - 2);
  for (const std::string& escaped : {quoted, bare}) {
    std::string error;
    const auto decoded = PrivateGameStateController::Decode(escaped, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->ToJson(), kGolden);
  }
}

TEST(PrivateGameStateTest, ANewRecordIsWrittenWithItsStartingValues) {
  PrivateGameState fresh;
  fresh.SetSegmentName(std::string("None"));
  EXPECT_TRUE(fresh.IsDirty());
  // Cleared by hand, since setting the segment marked the record as changed and the expected text
  // ends in false.
  fresh.SetIsDirty(false);
  EXPECT_EQ(fresh.ToJson(),
            R"({"CaseStats":[],"SegmentName":"None","LastCompletedMilestone":null,)"
            R"("UserSkill":{"skill":5,"levels":[],"levelsStars":[]},"LifeTimerSavedTime":0,)"
            R"("TimeChallangeTrailSavedTime":0,"FacebookRewardRecieved":false,)"
            R"("DatesOfFacebookHeartGifts":{},"UnlimitedLives":false,"LastPlayedCaseId":4,)"
            R"("LastPlayedChapterId":0,"IsInLevel":false,"IsPayingUser":false,"AppRating":0,)"
            R"("CurrentTileSetType":9,"HintStats":[],"AchievementStats":[],)"
            R"("ChallengeTrailsEventStats":[],"SpecialOfferStats":[],)"
            R"("LocalPushNotificationStats":[],"IsDirty":false})");
  // A known segment stays.
  fresh.SetSegmentName(std::string("Other"));
  // The setter fills an unset segment only. The refused change must not mark the record either, or
  // it would cause a needless write.
  EXPECT_EQ(*fresh.SegmentName(), "None");
  EXPECT_FALSE(fresh.IsDirty());
}

TEST(PrivateGameStateTest, TextsThatAreNoRecordAreRefused) {
  // Covers a wrong kind of value at the top, in a list, in a number and in a text, plus a case id
  // out of range, a fraction where a whole number belongs, and text that is not JSON. One error
  // type for all of them lets a caller handle a bad record in one place.
  for (const char* text : {"", "[]", "{\"CaseStats\":{}}", "{\"AppRating\":\"5\"}",
                           "{\"LastPlayedCaseId\":300}", "{\"CaseStats\":[{\"levelStats\":[{\"score\":1.5}]}]}",
                           "{\"SegmentName\":3}", "{not json"}) {
    EXPECT_THROW(PrivateGameState::FromJson(text), RecordError) << text;
  }
  // Escapes decode to the text they stand for, and are written back as the library would.
  const PrivateGameState escaped = PrivateGameState::FromJson(
      R"({"SegmentName":"caf\u00e9 \ud83d\ude00\n\u0001\/","Skipped":{"a":[1.5e3,null,true]}})");
  EXPECT_EQ(*escaped.SegmentName(), "caf\xc3\xa9 \xf0\x9f\x98\x80\n\x01/");
  const std::string written = escaped.ToJson();
  EXPECT_EQ(nlohmann::json::parse(written)["SegmentName"], *escaped.SegmentName());
  // Written back, letters outside ASCII stay as UTF-8 bytes, control characters are escaped again,
  // and the slash loses its backslash.
  EXPECT_NE(written.find("\"caf\xc3\xa9 \xf0\x9f\x98\x80\\n\\u0001/\""), std::string::npos) << written;
  // Half of a surrogate pair stands for no character, so it cannot be turned into UTF-8.
  EXPECT_THROW(PrivateGameState::FromJson(R"({"SegmentName":"\ud83d"})"), RecordError);
  // Unknown keys are ignored, missing ones keep their starting values.
  const PrivateGameState r = PrivateGameState::FromJson(R"({"Whatever":[1,2],"AppRating":3})");
  EXPECT_EQ(r.AppRating(), 3);
  EXPECT_EQ(r.LastPlayedCaseId(), CaseId::TUT);
  EXPECT_TRUE(r.IsDirty());  // no "IsDirty" after a setter that changed a value
}

TEST(PrivateGameStateTest, AParseErrorNamesTheCharacterWhereItIs) {
  struct Case {
    const char* text;
    const char* at;
  };
  // Counted from 0 in characters: a two-byte letter before the fault counts once.
  const Case cases[] = {
      {R"({"AppRating":"5"})", "at character 13"},
      {"{\"SegmentName\":\"\xc3\xa9\",\"AppRating\":\"5\"}", "at character 31"},
      {R"({"AppRating":3,})", "at character 15"},
  };
  for (const Case& c : cases) {
    try {
      PrivateGameState::FromJson(c.text);
      // Reached only if nothing was thrown, which would otherwise let the case pass unnoticed.
      ADD_FAILURE() << c.text << " was read";
    } catch (const RecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.at), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

TEST(PrivateGameStateTest, ALevelResultMergesIntoTheBest) {
  struct Case {
    const char* what;
    LevelStats stored;
    LevelStats incoming;
    int32_t score, stars, wins, attempts;
  };
  auto result = [](int32_t score, int32_t stars, int32_t wins, int32_t attempts, bool failed) {
    LevelStats s(score, 0, 0, stars, attempts, wins, 0, 0, failed, false, 0, 0, 0);
    return s;
  };
  // The wins and attempts that come in are running totals, so they replace the stored ones instead
  // of being added: 1 attempt stored and 2 incoming give 2, not 3. Score and stars are compared
  // separately, so in the second row 500 points stay while the stars rise from 2 to 3.
  const Case cases[] = {
      {"failed keeps the best, takes the totals", result(500, 2, 1, 1, false), result(900, 3, 1, 2, true), 500, 2, 1, 2},
      {"won takes each best on its own", result(500, 2, 1, 1, false), result(400, 3, 2, 2, false), 500, 3, 2, 2},
      {"won higher replaces", result(500, 2, 1, 1, false), result(800, 1, 2, 2, false), 800, 2, 2, 2},
  };
  for (const Case& c : cases) {
    CaseStats stats(CaseId::RUV);
    LevelStats stored = c.stored;
    stored.rewardReceived = 8;
    // The last argument is the number of levels in the case, which bounds the index.
    ASSERT_TRUE(stats.UpdateLevelStats(0, stored, 10));
    // Set on the stored entry itself, so the check below does not depend on whether the first
    // update carries the reward over.
    stats.levelStats[0].rewardReceived = 8;
    ASSERT_TRUE(stats.UpdateLevelStats(0, c.incoming, 10));
    const LevelStats got = stats.GetLevelStats(0);
    EXPECT_EQ(got.score, c.score) << c.what;
    EXPECT_EQ(got.stars, c.stars) << c.what;
    EXPECT_EQ(got.winsCount, c.wins) << c.what;
    EXPECT_EQ(got.attemptsCount, c.attempts) << c.what;
    EXPECT_EQ(got.rewardReceived, 8) << c.what;  // kept from the stored result
  }
}

TEST(PrivateGameStateTest, ReadingNeverGrowsTheLevelsAndUpdatesStopAtTheCaseEnd) {
  PrivateGameState state;
  // With 6 levels the indexes 0 to 5 are valid, which makes 6 the first one beyond the end.
  state.SetLevelsCountOf([](CaseId) { return 6; });
  LevelStats won(100, 0, 0, 1, 1, 1, 0, 0, false, false, 0, 0, 0);
  // Writing level 2 into an empty list also fills in 0 and 1, hence the size of 3 below.
  ASSERT_TRUE(state.UpdateLevelStats({CaseId::RUV, 2}, won));
  // Cleared so that a read or a refused update that wrongly marks the record shows up in the
  // checks that follow.
  state.SetIsDirty(false);
  // A level without an entry is answered with the empty result. Adding one on a read would make
  // the list grow with each question asked.
  EXPECT_EQ(state.GetLevelStats({CaseId::RUV, 7}), LevelStats::Empty());
  EXPECT_EQ(state.GetCaseStats(CaseId::RUV).levelStats.size(), 3u);
  EXPECT_FALSE(state.IsDirty());
  EXPECT_FALSE(state.UpdateLevelStats({CaseId::RUV, 6}, won));  // beyond the case
  EXPECT_FALSE(state.UpdateLevelStats({CaseId::RUV, -1}, won));
  EXPECT_FALSE(state.UpdateLevelRewarardReceived({CaseId::RUV, 40}, LevelRewardType::Key));
  EXPECT_EQ(state.GetCaseStats(CaseId::RUV).levelStats.size(), 3u);
  EXPECT_FALSE(state.IsDirty());
  EXPECT_TRUE(state.UpdateLevelStats({CaseId::RUV, 5}, won));
  EXPECT_EQ(state.GetCaseStats(CaseId::RUV).levelStats.size(), 6u);
  // Still 2, although level 5 now holds a win: the jump over levels 3 and 4 does not move it.
  EXPECT_EQ(state.MaxAvaialbleLevel(CaseId::RUV), 2);
  EXPECT_EQ(state.GetFullLevelScores().size(), 6u);
}

TEST(PrivateGameStateTest, RewardBitsAddUp) {
  PrivateGameState state;
  const LevelId level{CaseId::RUV, 1};
  ASSERT_TRUE(state.UpdateLevelRewarardReceived(level, LevelRewardType::Key));
  // Key is bit 8 and MysteryBox bit 2, so the two together make 10 and neither wipes out the
  // other.
  EXPECT_EQ(state.GetLevelStats(level).rewardReceived, 8);
  ASSERT_TRUE(state.UpdateLevelRewarardReceived(level, LevelRewardType::MysteryBox));
  EXPECT_EQ(state.GetLevelStats(level).rewardReceived, 10);
  EXPECT_TRUE(state.GetLevelStats(level).IsRewardReceived(static_cast<int32_t>(LevelRewardType::Key)));
  // None must not count as received, even when other bits are set.
  EXPECT_FALSE(state.GetLevelStats(level).IsRewardReceived(static_cast<int32_t>(LevelRewardType::None)));
}

TEST(PrivateGameStateTest, TheStoryLineSaysWhatWasShown) {
  PrivateGameState state;
  // The line stands at the point after play in level 4, not yet shown. Points compare by level
  // index first and by type within a level, so everything before this one counts as shown. The
  // point itself follows the shown flag, here false.
  state.GetCaseStats(CaseId::RUV).storyLineState =
      StoryLineState({CaseId::RUV, 4}, StoryPointType::InLevelAfterLevel, 0, 0, false);
  struct Case {
    int32_t index;
    StoryPointType type;
    bool shown;
  };
  const Case cases[] = {
      {3, StoryPointType::OnMapAfterLevel, true},
      {4, StoryPointType::InLevelBeforeLevel, true},
      {4, StoryPointType::InLevelAfterLevel, false},
      {4, StoryPointType::OnMapAfterLevel, false},
      {5, StoryPointType::ChapterBegin, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(state.IsStoryPointShown({CaseId::RUV, c.index}, c.type), c.shown)
        << c.index << " " << ToString(c.type);
  }
  // A shown point moves the line only when repeats are allowed.
  const StoryLineState earlier({CaseId::RUV, 3}, StoryPointType::OnMapAfterLevel, 0, 0, true);
  // The callback is asked whether a repeat is allowed. With false the line stays where it was;
  // with true it moves back from level 4 to level 3.
  EXPECT_FALSE(state.ChangeStoryLineState(earlier, [] { return false; }));
  EXPECT_TRUE(state.ChangeStoryLineState(earlier, [] { return true; }));
  EXPECT_EQ(state.GetCaseStats(CaseId::RUV).storyLineState, earlier);
}

TEST(PrivateGameStateTest, TrailRunsAreFoundByCaseAndStart) {
  struct Case {
    const char* what;
    int64_t ask;
    int expectedIndex;  // into the runs below; -1: a new run
    int64_t newStart;
  };
  const Case cases[] = {
      {"a positive start matches exactly", 200, 2, 0},
      {"a positive start not stored makes a run with that start", 300, -1, 300},
      {"zero prefers the run with start zero", 0, 1, 0},
      {"below zero takes the case's first run", -1, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh record for each row, because a lookup can add a run and would change the next row's
    // outcome. Keys left out of the text keep their starting values.
    PrivateGameState state = PrivateGameState::FromJson(
        R"({"ChallengeTrailsEventStats":[{"id":101,"startTime":100},{"id":101,"startTime":0},)"
        R"({"id":101,"startTime":200}]})");
    ASSERT_EQ(state.GetChallengeTrailsList().size(), 3u) << c.what;
    ChallengeTrailsEventStats& got = state.GetChallengeTrailsEventStats(CaseId::CT_CT001, c.ask);
    if (c.expectedIndex >= 0) {
      // Compares addresses, not contents: the lookup has to return the stored run itself, so that
      // changes made through the reference land in the record.
      EXPECT_EQ(&got, &state.GetChallengeTrailsList()[static_cast<size_t>(c.expectedIndex)]) << c.what;
      EXPECT_EQ(state.GetChallengeTrailsList().size(), 3u) << c.what;
    } else {
      EXPECT_EQ(state.GetChallengeTrailsList().size(), 4u) << c.what;
      EXPECT_EQ(got.startTime, c.newStart) << c.what;
      // The new run is found again by its start, and start 0 still finds the other.
      EXPECT_EQ(&state.GetChallengeTrailsEventStats(CaseId::CT_CT001, c.ask), &got) << c.what;
      // A lookup for start 0 must not settle for the run just added with 300.
      EXPECT_EQ(state.GetChallengeTrailsEventStats(CaseId::CT_CT001, 0).startTime, 0) << c.what;
    }
  }
  // A case without runs gets one.
  PrivateGameState empty;
  // A start below zero means any run will do, so it is not stored: the new run gets 0, not -5.
  EXPECT_EQ(empty.GetChallengeTrailsEventStats(CaseId::CT_CT002, -5).startTime, 0);
  EXPECT_TRUE(empty.IsDirty());
}

TEST(PrivateGameStateTest, ThePublicStateKeepsTheBestScorePerLevel) {
  PublicGameState state;
  state.GetScoreDictionary().UpdateScore("RUV-001", 1200);
  // A score of 0 still makes an entry, as the text below shows, so a level with 0 points differs
  // from one without a score.
  state.GetScoreDictionary().UpdateScore("RUV-002", 0);
  // Lower than the stored 1200, so it changes nothing.
  state.GetScoreDictionary().UpdateScore("RUV-001", 900);
  EXPECT_EQ(state.ToJson(), R"({"ScoreDictionary":{"RUV-001":1200,"RUV-002":0}})");
  EXPECT_EQ(*PublicGameState::FromJson(state.ToJson()).GetScoreDictionary().Find("RUV-001"), 1200);
  EXPECT_THROW(PublicGameState::FromJson(R"({"ScoreDictionary":{"RUV-001":"a"}})"), RecordError);
}

}  // namespace
}  // namespace tc
