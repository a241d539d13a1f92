/*
 * Numbers the cases in one byte and pairs each number with its name, so that code can go from
 * value to text and back. The numbers come in groups with gaps between them, and comparing a value
 * with the marker entries tells which group it belongs to. Enum and name table are separate lists
 * kept by hand: a new case needs a line in both.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// The cases of the game. Story cases lie below StoryCase_END, challenge-trail cases between
// CT_BEGIN and CT_END. The value names reach level texts, milestone names and stored keys.
enum class CaseId : uint8_t {
  // Zero is a real case, so a zero-initialised CaseId means RUV; "no case" has to be set as None.
  RUV = 0,
  KZQ = 1,
  DUD = 2,
  RUR = 3,
  TUT = 4,
  StoryCase_END = 98,
  CT_BEGIN = 100,
  CT_CT001 = 101,
  CT_CT002 = 102,
  CT_CT003 = 103,
  CT_CT004 = 104,
  CT_CT005 = 105,
  CT_CT006 = 106,
  CT_CT007 = 107,
  CT_CT008 = 108,
  CT_CT009 = 109,
  CT_CT010 = 110,
  CT_CT011 = 111,
  CT_CT012 = 112,
  CT_CT013 = 113,
  CT_CT014 = 114,
  CT_CT015 = 115,
  CT_CT016 = 116,
  CT_CT017 = 117,
  CT_CT018 = 118,
  CT_CT019 = 119,
  CT_CT020 = 120,
  // Has its own prefix but continues the run at 121, so a test between 100 and 200 counts it as a
  // challenge-trail case.
  TCT_CT001 = 121,
  CT_ChristmasExpress = 150,
  CT_ValentinesDay = 151,
  CT_END = 200,
  // 201 and 202 lie above CT_END, so neither the story range nor the trail range takes them in.
  LevelsPool = 201,
  LevelEditor = 202,
  None = 255,
};

// The markers have rows too, and each string is spelled exactly like its enumerator.
inline constexpr EnumName<CaseId> kCaseIdNames[] = {
    {CaseId::RUV, "RUV"},
    {CaseId::KZQ, "KZQ"},
    {CaseId::DUD, "DUD"},
    {CaseId::RUR, "RUR"},
    {CaseId::TUT, "TUT"},
    {CaseId::StoryCase_END, "StoryCase_END"},
    {CaseId::CT_BEGIN, "CT_BEGIN"},
    {CaseId::CT_CT001, "CT_CT001"},
    {CaseId::CT_CT002, "CT_CT002"},
    {CaseId::CT_CT003, "CT_CT003"},
    {CaseId::CT_CT004, "CT_CT004"},
    {CaseId::CT_CT005, "CT_CT005"},
    {CaseId::CT_CT006, "CT_CT006"},
    {CaseId::CT_CT007, "CT_CT007"},
    {CaseId::CT_CT008, "CT_CT008"},
    {CaseId::CT_CT009, "CT_CT009"},
    {CaseId::CT_CT010, "CT_CT010"},
    {CaseId::CT_CT011, "CT_CT011"},
    {CaseId::CT_CT012, "CT_CT012"},
    {CaseId::CT_CT013, "CT_CT013"},
    {CaseId::CT_CT014, "CT_CT014"},
    {CaseId::CT_CT015, "CT_CT015"},
    {CaseId::CT_CT016, "CT_CT016"},
    {CaseId::CT_CT017, "CT_CT017"},
    {CaseId::CT_CT018, "CT_CT018"},
    {CaseId::CT_CT019, "CT_CT019"},
    {CaseId::CT_CT020, "CT_CT020"},
    {CaseId::TCT_CT001, "TCT_CT001"},
    {CaseId::CT_ChristmasExpress, "CT_ChristmasExpress"},
    {CaseId::CT_ValentinesDay, "CT_ValentinesDay"},
    {CaseId::CT_END, "CT_END"},
    {CaseId::LevelsPool, "LevelsPool"},
    {CaseId::LevelEditor, "LevelEditor"},
    {CaseId::None, "None"},
};
// The argument has no name because only its type matters: it picks this overload for CaseId.
constexpr EnumTable<CaseId> EnumTableOf(CaseId) { return {"CaseId", kCaseIdNames}; }

}  // namespace tc
