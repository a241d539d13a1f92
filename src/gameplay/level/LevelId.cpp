/*
 * Builds the text forms of level, story and dialog ids, packs dialog ids byte by byte and keeps
 * the short skill history.
 */
#include "gameplay/level/LevelId.h"

#include <algorithm>

#include "runtime/BitUtils.h"
#include "runtime/Format.h"

namespace tc {

std::string ToString(const LevelId& id) {
  // Widened to 64 bits before adding 1, so the largest index cannot overflow. The default index -1
  // prints as 000.
  std::string text = Format("{0}-{1:D3}", id.caseId, static_cast<int64_t>(id.index) + 1);
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

std::string ToString(const ElementId& id) {
  return Format("{0} {1}", ToString(id.LevelId()), id.StoryPoint());
}

std::string StoryLineState::ToStoryPointString() const {
  return Format("{0}-{1}", ToString(levelId), type);
}

std::string ToString(const StoryLineState& state) {
  return Format("{0} {1} {2} {3} {4}", ToString(state.levelId), state.type,
                state.storyObjectIndex, state.storyObjectStep, state.shown);
}

CaseId DialogId::CaseId() const {
  const auto value = static_cast<tc::CaseId>(BitUtils::GetByte(id, 3));
  // The byte can hold a number that no case has, so it counts only if the enum table names it.
  return EnumNameOf(value) ? value : tc::CaseId::None;
}

void DialogId::SetCaseId(tc::CaseId caseId) {
  // Replaces the top byte alone: case number 2, chapter 0 and index 4 pack to 0x02000400.
  id = BitUtils::SetByte(id, 3, static_cast<uint8_t>(caseId));
}

uint8_t DialogId::ChapterId() const { return BitUtils::GetByte(id, 2); }
void DialogId::SetChapterId(uint8_t chapter) { id = BitUtils::SetByte(id, 2, chapter); }
uint8_t DialogId::Index() const { return BitUtils::GetByte(id, 1); }
void DialogId::SetIndex(uint8_t index) { id = BitUtils::SetByte(id, 1, index); }

std::string ToString(const DialogId& id) {
  return Format("{0}-{1:D}-{2:D}", id.CaseId(), static_cast<int32_t>(id.ChapterId()) + 1,
                static_cast<int32_t>(id.Index()));
}

// Entries go in at the back and leave from the front in both lists, so a level and its stars stay
// paired at the back, where LevelIsReplayed reads them. After A, B, C, adding D leaves B, C, D.
void UserSkill::Update(int32_t newSkill, int32_t levelStars, const LevelId& levelId) {
  skill = newSkill;
  levels.push_back(levelId);
  levelsStars.push_back(levelStars);
  while (levels.size() > static_cast<size_t>(count)) levels.erase(levels.begin());
  while (levelsStars.size() > static_cast<size_t>(count)) levelsStars.erase(levelsStars.begin());
}

}  // namespace tc
