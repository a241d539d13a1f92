#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/level/CaseId.h"
#include "platform/engine/Archive.h"
#include "runtime/EnumUtils.h"

namespace tc {

// One level: its case and its 0-based position across the whole case. In JSON it is
// {"caseId": <case number>, "index": <n>}.
struct LevelId {
  CaseId caseId = CaseId::None;
  int32_t index = -1;

  constexpr LevelId() = default;
  constexpr LevelId(CaseId c, int32_t i) : caseId(c), index(i) {}

  static constexpr LevelId None() { return {}; }

  friend constexpr bool operator==(const LevelId&, const LevelId&) = default;

  // index + caseId * 19999 in 32-bit arithmetic, wrapping like the stored keys expect.
  int32_t Hash() const {
    const uint32_t h = static_cast<uint32_t>(index) + static_cast<uint32_t>(caseId) * 19999u;
    return static_cast<int32_t>(h);
  }

  void Serialize(platform::Archive& a) { a.Field("caseId", caseId).Field("index", index); }
};

// "RUV-001" for the first level of RUV; "CT-CT003-001"; three digits are a minimum width.
std::string ToString(const LevelId& id);

// The moments around a level at which a story point can play.
enum class StoryPointType : uint8_t {
  None = 0,
  ChapterBegin = 5,
  OnMapBeforeLevel = 10,
  InLevelBeforeLevel = 15,
  InLevelAfterLevel = 20,
  OnMapAfterLevel = 30,
};

inline constexpr EnumName<StoryPointType> kStoryPointTypeNames[] = {
    {StoryPointType::None, "None"},
    {StoryPointType::ChapterBegin, "ChapterBegin"},
    {StoryPointType::OnMapBeforeLevel, "OnMapBeforeLevel"},
    {StoryPointType::InLevelBeforeLevel, "InLevelBeforeLevel"},
    {StoryPointType::InLevelAfterLevel, "InLevelAfterLevel"},
    {StoryPointType::OnMapAfterLevel, "OnMapAfterLevel"},
};
constexpr EnumTable<StoryPointType> EnumTableOf(StoryPointType) {
  return {"StoryPointType", kStoryPointTypeNames};
}

// One story point: a level and the moment. Ordered by case, then index, then moment.
class ElementId {
 public:
  constexpr ElementId() = default;
  constexpr ElementId(const tc::LevelId& levelId, StoryPointType type)
      : levelId_(levelId), type_(type) {}

  constexpr tc::LevelId LevelId() const { return levelId_; }
  constexpr void SetLevelId(const tc::LevelId& id) { levelId_ = id; }
  constexpr StoryPointType StoryPoint() const { return type_; }
  constexpr void SetStoryPoint(StoryPointType type) { type_ = type; }

  friend constexpr bool operator==(const ElementId&, const ElementId&) = default;
  friend constexpr auto operator<=>(const ElementId& a, const ElementId& b) {
    if (a.levelId_.caseId != b.levelId_.caseId) return a.levelId_.caseId <=> b.levelId_.caseId;
    if (a.levelId_.index != b.levelId_.index) return a.levelId_.index <=> b.levelId_.index;
    return a.type_ <=> b.type_;
  }

  // LevelId hash * 31 + type, wrapping in 32 bits.
  int32_t Hash() const {
    return static_cast<int32_t>(static_cast<uint32_t>(levelId_.Hash()) * 31u +
                                static_cast<uint32_t>(type_));
  }

 private:
  tc::LevelId levelId_;
  StoryPointType type_ = StoryPointType::None;
};

// "RUV-003 OnMapBeforeLevel".
std::string ToString(const ElementId& id);

// Where a case's story stands, as the saved record keeps it.
struct StoryLineState {
  LevelId levelId;
  StoryPointType type = StoryPointType::None;
  int32_t storyObjectIndex = 0;
  int32_t storyObjectStep = 0;
  bool shown = false;

  StoryLineState() = default;
  StoryLineState(const LevelId& level, StoryPointType pointType, int32_t objectIndex,
                 int32_t objectStep, bool wasShown)
      : levelId(level),
        type(pointType),
        storyObjectIndex(objectIndex),
        storyObjectStep(objectStep),
        shown(wasShown) {}

  // "RUV-003-OnMapBeforeLevel".
  std::string ToStoryPointString() const;

  friend bool operator==(const StoryLineState&, const StoryLineState&) = default;
};

// "RUV-003 OnMapBeforeLevel 1 2 False".
std::string ToString(const StoryLineState& state);

// A story dialog packed into one integer: case in bits 24-31, chapter in 16-23, dialog
// index in 8-15; the low byte belongs to nobody but still counts for equality.
class DialogId {
 public:
  int32_t id = 0;

  constexpr DialogId() = default;
  constexpr explicit DialogId(int32_t packed) : id(packed) {}

  // None when the stored byte names no case.
  tc::CaseId CaseId() const;
  void SetCaseId(tc::CaseId caseId);
  uint8_t ChapterId() const;
  void SetChapterId(uint8_t chapter);
  uint8_t Index() const;
  void SetIndex(uint8_t index);

  int32_t Hash() const { return id; }
  friend constexpr bool operator==(const DialogId&, const DialogId&) = default;
};

// "DUD-1-4": case, chapter counted from 1, dialog index as stored.
std::string ToString(const DialogId& id);

// The player's skill and the last levels that moved it, oldest first.
struct UserSkill {
  static constexpr int32_t count = 3;

  int32_t skill = 0;
  std::vector<LevelId> levels;
  std::vector<int32_t> levelsStars;

  UserSkill() = default;
  explicit UserSkill(int32_t initialSkill) : skill(initialSkill) {}

  // Keeps the last `count` levels with their stars.
  void Update(int32_t newSkill, int32_t levelStars, const LevelId& levelId);

  void Serialize(platform::Archive& a) {
    a.Field("skill", skill).Field("levels", levels).Field("levelsStars", levelsStars);
  }
};

}  // namespace tc

template <>
struct std::hash<tc::LevelId> {
  size_t operator()(const tc::LevelId& id) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(id.Hash()));
  }
};

template <>
struct std::hash<tc::ElementId> {
  size_t operator()(const tc::ElementId& id) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(id.Hash()));
  }
};

template <>
struct std::hash<tc::DialogId> {
  size_t operator()(const tc::DialogId& id) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(id.Hash()));
  }
};
