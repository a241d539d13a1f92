/*
 * Checks small value types that point at a moment of the story or hold a player's latest results.
 * The tests build the values directly, without a scene or events, and pin their sort order, hash,
 * text, bit packing and limited history.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "gameplay/level/LevelId.h"

namespace tc {
namespace {

TEST(ElementIdTest, OrdersByCaseThenIndexThenMoment) {
  const ElementId a({CaseId::RUV, 5}, StoryPointType::OnMapAfterLevel);
  const ElementId b({CaseId::RUV, 6}, StoryPointType::ChapterBegin);
  const ElementId c({CaseId::RUV, 5}, StoryPointType::InLevelBeforeLevel);
  const ElementId d({CaseId::RUV, 5}, StoryPointType::InLevelAfterLevel);
  const ElementId e({CaseId::KZQ, 0}, StoryPointType::None);
  const ElementId f({CaseId::RUV, 900}, StoryPointType::OnMapAfterLevel);
  const ElementId trail({CaseId::CT_CT001, 0}, StoryPointType::None);
  // The index outranks the moment, so a sorts before b. In the same way the case outranks the
  // index: KZQ 0 comes after RUV 900.
  EXPECT_LT(a, b);
  EXPECT_LT(c, d);
  EXPECT_GT(e, f);
  EXPECT_LE(a, a);
  EXPECT_GE(a, a);
  EXPECT_NE(a, c);
  for (const ElementId& story : {a, b, c, d, e, f}) EXPECT_GT(trail, story);
  EXPECT_EQ(ToString(ElementId({CaseId::RUV, 2}, StoryPointType::OnMapBeforeLevel)),
            "RUV-003 OnMapBeforeLevel");
}

TEST(ElementIdTest, HashWrapsInThirtyTwoBits) {
  const LevelId big(CaseId::None, 2'000'000'000);
  const ElementId id(big, StoryPointType::OnMapAfterLevel);
  // The level's hash times 31 plus the moment's number, here 30. The level hash is 2005099745, so
  // the product overflows 32 bits; unsigned arithmetic makes that wrap defined, where signed
  // overflow would not be.
  const uint32_t expected = static_cast<uint32_t>(big.Hash()) * 31u + 30u;
  EXPECT_EQ(id.Hash(), static_cast<int32_t>(expected));
  std::unordered_set<ElementId> set{id, id};
  EXPECT_EQ(set.size(), 1u);
}

TEST(StoryLineStateTest, TextForms) {
  const StoryLineState s({CaseId::RUV, 2}, StoryPointType::OnMapBeforeLevel, 1, 2, false);
  EXPECT_EQ(s.ToStoryPointString(), "RUV-003-OnMapBeforeLevel");
  EXPECT_EQ(ToString(s), "RUV-003 OnMapBeforeLevel 1 2 False");
}

TEST(DialogIdTest, AccessorsTouchOnlyTheirByte) {
  // The case sits in the top byte of the number. In the text the chapter is counted from one but
  // the index is shown as stored, so chapter 0 and index 4 give DUD-1-4.
  DialogId id;
  id.SetCaseId(CaseId::DUD);
  id.SetChapterId(0);
  id.SetIndex(4);
  EXPECT_EQ(ToString(id), "DUD-1-4");
  id.id |= 0x5A;  // the low byte is nobody's
  id.SetChapterId(7);
  EXPECT_EQ(id.CaseId(), CaseId::DUD);
  EXPECT_EQ(id.Index(), 4);
  EXPECT_EQ(id.id & 0xFF, 0x5A);
  EXPECT_NE(id, DialogId(id.id & ~0xFF)) << "equality takes the whole number";

  DialogId unknown(7 << 24);
  EXPECT_EQ(unknown.CaseId(), CaseId::None) << "7 names no case";
}

TEST(UserSkillTest, KeepsTheLastThreeLevelsOldestFirst) {
  UserSkill skill(5);
  // Four updates with skills 6 to 9 and stars 0 to 3. The fourth pushes out the first, and both
  // lists must drop it together so that stars and levels still match by position.
  for (int i = 0; i < 4; ++i) skill.Update(6 + i, i, LevelId(CaseId::TUT, i));
  EXPECT_EQ(skill.skill, 9);
  ASSERT_EQ(skill.levels.size(), 3u);
  EXPECT_EQ(skill.levels.front(), LevelId(CaseId::TUT, 1));
  EXPECT_EQ(skill.levels.back(), LevelId(CaseId::TUT, 3));
  EXPECT_EQ(skill.levelsStars, (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace tc
