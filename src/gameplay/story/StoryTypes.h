/*
 * Defines the story's value types and ties each enum to its names. Every enum has three parts that
 * must change together: the enumerators with fixed numbers, an array pairing each with its text,
 * and two overloads that hand the array out and turn a name back into a value. An enumerator added
 * without a table row has no name to be found by. The overloads are picked by the enum's type, so
 * generic code can serve all of these enums in the same way. A small helper for formatted warnings
 * stands beside them.
 */
#pragma once

#include <cstdint>
#include <string_view>

#include "gameplay/story/MapEvents.h"
#include "platform/engine/Log.h"
#include "runtime/EnumUtils.h"
#include "runtime/Format.h"

namespace tc {

// The story's warnings: formatted, at warning level.
template <class... A>
void StoryWarning(std::string_view format, const A&... args) {
  // Placeholders are numbered from zero, so "{0} of {1}" with 2 and 5 logs "2 of 5".
  platform::Log::Warning(Format(format, args...));
}

// The story's characters; their look and name live in their views.
enum class HeroId : int32_t {
  Hero000 = 0,
  Hero001 = 1,
  Hero002 = 2,
  Hero003 = 3,
  Hero004 = 4,
  Hero005 = 5,
  Hero006 = 6,
  Hero007 = 7,
  Hero008 = 8,
  Hero009 = 9,
  Hero010 = 10,
  Hero011 = 11,
  Hero012 = 12,
  Hero013 = 13,
  Hero014 = 14,
  // The numbers have gaps here, after 17, after 35 and before 100, so a loop from the first to the
  // last value would pass through numbers that name no hero.
  Hero017 = 17,
  Hero020 = 20,
  Hero021 = 21,
  Hero022 = 22,
  Hero023 = 23,
  Hero024 = 24,
  Hero025 = 25,
  Hero026 = 26,
  Hero027 = 27,
  Hero028 = 28,
  Hero029 = 29,
  Hero030 = 30,
  Hero031 = 31,
  Hero032 = 32,
  Hero033 = 33,
  Hero034 = 34,
  Hero035 = 35,
  Hero037 = 37,
  Hero100 = 100,
  Hero101 = 101,
  Hero102 = 102,
  Hero103 = 103,
};
// Rows follow the enum's order, but a row's position is not the hero's number: Hero017 sits at
// position 15 and Hero020 at 16. Look a hero up by its value, not by indexing with it.
inline constexpr EnumName<HeroId> kHeroIdNames[] = {
    {HeroId::Hero000, "Hero000"},
    {HeroId::Hero001, "Hero001"},
    {HeroId::Hero002, "Hero002"},
    {HeroId::Hero003, "Hero003"},
    {HeroId::Hero004, "Hero004"},
    {HeroId::Hero005, "Hero005"},
    {HeroId::Hero006, "Hero006"},
    {HeroId::Hero007, "Hero007"},
    {HeroId::Hero008, "Hero008"},
    {HeroId::Hero009, "Hero009"},
    {HeroId::Hero010, "Hero010"},
    {HeroId::Hero011, "Hero011"},
    {HeroId::Hero012, "Hero012"},
    {HeroId::Hero013, "Hero013"},
    {HeroId::Hero014, "Hero014"},
    {HeroId::Hero017, "Hero017"},
    {HeroId::Hero020, "Hero020"},
    {HeroId::Hero021, "Hero021"},
    {HeroId::Hero022, "Hero022"},
    {HeroId::Hero023, "Hero023"},
    {HeroId::Hero024, "Hero024"},
    {HeroId::Hero025, "Hero025"},
    {HeroId::Hero026, "Hero026"},
    {HeroId::Hero027, "Hero027"},
    {HeroId::Hero028, "Hero028"},
    {HeroId::Hero029, "Hero029"},
    {HeroId::Hero030, "Hero030"},
    {HeroId::Hero031, "Hero031"},
    {HeroId::Hero032, "Hero032"},
    {HeroId::Hero033, "Hero033"},
    {HeroId::Hero034, "Hero034"},
    {HeroId::Hero035, "Hero035"},
    {HeroId::Hero037, "Hero037"},
    {HeroId::Hero100, "Hero100"},
    {HeroId::Hero101, "Hero101"},
    {HeroId::Hero102, "Hero102"},
    {HeroId::Hero103, "Hero103"},
};
// The argument's value is ignored; its type alone selects this overload among those of the other
// enums.
constexpr EnumTable<HeroId> EnumTableOf(HeroId) { return {"HeroId", kHeroIdNames}; }
// The result arrives in `v`, and the returned bool is the one MapEnumFromName gives.
inline bool EnumFromName(std::string_view name, HeroId& v) { return MapEnumFromName(name, v); }

// Values run from 0 to 22 without a gap. A zero value means Neutral1 and not None, which is 7, so
// code that wants no emotion has to say so explicitly.
enum class HeroEmotion : int32_t {
  Neutral1 = 0,
  Neutral2 = 1,
  Happy1 = 2,
  Sad1 = 3,
  Angry1 = 4,
  Scornful = 5,
  Fear = 6,
  None = 7,
  Drunk = 8,
  Jealous = 9,
  Smirking = 10,
  Resentful = 11,
  Lying = 12,
  FakeSmile = 13,
  // Second variants do not follow their first ones: Angry is 4 and 14, Sad 3 and 15, Happy 2 and
  // 16, Drunk 8 and 17. Adding one to a first variant therefore gives a different emotion; Neutral
  // is the exception with 0 and 1.
  Angry2 = 14,
  Sad2 = 15,
  Happy2 = 16,
  Drunk2 = 17,
  Distressed = 18,
  Determined = 19,
  HorribleDeathFace = 20,
  Afraid = 21,
  Surprised = 22,
};
inline constexpr EnumName<HeroEmotion> kHeroEmotionNames[] = {
    {HeroEmotion::Neutral1, "Neutral1"},
    {HeroEmotion::Neutral2, "Neutral2"},
    {HeroEmotion::Happy1, "Happy1"},
    {HeroEmotion::Sad1, "Sad1"},
    {HeroEmotion::Angry1, "Angry1"},
    {HeroEmotion::Scornful, "Scornful"},
    {HeroEmotion::Fear, "Fear"},
    {HeroEmotion::None, "None"},
    {HeroEmotion::Drunk, "Drunk"},
    {HeroEmotion::Jealous, "Jealous"},
    {HeroEmotion::Smirking, "Smirking"},
    {HeroEmotion::Resentful, "Resentful"},
    {HeroEmotion::Lying, "Lying"},
    {HeroEmotion::FakeSmile, "FakeSmile"},
    {HeroEmotion::Angry2, "Angry2"},
    {HeroEmotion::Sad2, "Sad2"},
    {HeroEmotion::Happy2, "Happy2"},
    {HeroEmotion::Drunk2, "Drunk2"},
    {HeroEmotion::Distressed, "Distressed"},
    {HeroEmotion::Determined, "Determined"},
    {HeroEmotion::HorribleDeathFace, "HorribleDeathFace"},
    {HeroEmotion::Afraid, "Afraid"},
    {HeroEmotion::Surprised, "Surprised"},
};
constexpr EnumTable<HeroEmotion> EnumTableOf(HeroEmotion) { return {"HeroEmotion", kHeroEmotionNames}; }
inline bool EnumFromName(std::string_view name, HeroEmotion& v) { return MapEnumFromName(name, v); }

// Zero is None here, unlike in HeroEmotion, so a zeroed pose means no pose. Hidden is a value of
// its own and must not be treated as None.
enum class HeroPoseId : int32_t {
  None = 0,
  Idle1 = 1,
  Idle2 = 2,
  TalkOnPhone = 3,
  StandWithEnvelope = 4,
  Hidden = 5,
};
inline constexpr EnumName<HeroPoseId> kHeroPoseIdNames[] = {
    {HeroPoseId::None, "None"},
    {HeroPoseId::Idle1, "Idle1"},
    {HeroPoseId::Idle2, "Idle2"},
    {HeroPoseId::TalkOnPhone, "TalkOnPhone"},
    {HeroPoseId::StandWithEnvelope, "StandWithEnvelope"},
    {HeroPoseId::Hidden, "Hidden"},
};
constexpr EnumTable<HeroPoseId> EnumTableOf(HeroPoseId) { return {"HeroPoseId", kHeroPoseIdNames}; }
inline bool EnumFromName(std::string_view name, HeroPoseId& v) { return MapEnumFromName(name, v); }

// The side of the screen a speaker stands on.
enum class HeroAnimationAlign : int32_t {
  Right = 0,
  Left = 1,
  None = 2,
};
inline constexpr EnumName<HeroAnimationAlign> kHeroAnimationAlignNames[] = {
    {HeroAnimationAlign::Right, "Right"},
    {HeroAnimationAlign::Left, "Left"},
    {HeroAnimationAlign::None, "None"},
};
constexpr EnumTable<HeroAnimationAlign> EnumTableOf(HeroAnimationAlign) { return {"HeroAnimationAlign", kHeroAnimationAlignNames}; }
inline bool EnumFromName(std::string_view name, HeroAnimationAlign& v) { return MapEnumFromName(name, v); }

// Where the dialog's characters come from: templates (Normal, NarrativeBottom) or the scene.
enum class DialogType : int32_t {
  Normal = 0,
  // The value 1 is unused, so a number read as a DialogType is not certain to name one, even
  // between 0 and 3.
  NarrativeBottom = 2,
  CutScene = 3,
};
inline constexpr EnumName<DialogType> kDialogTypeNames[] = {
    {DialogType::Normal, "Normal"},
    {DialogType::NarrativeBottom, "NarrativeBottom"},
    {DialogType::CutScene, "CutScene"},
};
constexpr EnumTable<DialogType> EnumTableOf(DialogType) { return {"DialogType", kDialogTypeNames}; }
inline bool EnumFromName(std::string_view name, DialogType& v) { return MapEnumFromName(name, v); }

// Each event's number matches the digit in its name, with zero left for None.
enum class CutSceneEvent : int32_t {
  None = 0,
  Event1 = 1,
  Event2 = 2,
  Event3 = 3,
  Event4 = 4,
  Event5 = 5,
};
inline constexpr EnumName<CutSceneEvent> kCutSceneEventNames[] = {
    {CutSceneEvent::None, "None"},
    {CutSceneEvent::Event1, "Event1"},
    {CutSceneEvent::Event2, "Event2"},
    {CutSceneEvent::Event3, "Event3"},
    {CutSceneEvent::Event4, "Event4"},
    {CutSceneEvent::Event5, "Event5"},
};
constexpr EnumTable<CutSceneEvent> EnumTableOf(CutSceneEvent) { return {"CutSceneEvent", kCutSceneEventNames}; }
inline bool EnumFromName(std::string_view name, CutSceneEvent& v) { return MapEnumFromName(name, v); }

}  // namespace tc
