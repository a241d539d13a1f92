#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/EnumUtils.h"

namespace tc {

// The music the game plays in each situation; the music manager's themes map each to clips.
enum class MusicTheme : int32_t {
  None = 0,
  Location = 1,
  LevelPlayfulMystery = 2,
  LevelSeriousSombre = 3,
  LevelTenseDanger = 4,
  DialogNormal = 5,
  DialogSad = 6,
  DialogSerious = 7,
  LevelTenseDangerIntensive = 8,
  CutsceneC01CH01 = 9,
};

inline constexpr EnumName<MusicTheme> kMusicThemeNames[] = {
    {MusicTheme::None, "None"},
    {MusicTheme::Location, "Location"},
    {MusicTheme::LevelPlayfulMystery, "LevelPlayfulMystery"},
    {MusicTheme::LevelSeriousSombre, "LevelSeriousSombre"},
    {MusicTheme::LevelTenseDanger, "LevelTenseDanger"},
    {MusicTheme::DialogNormal, "DialogNormal"},
    {MusicTheme::DialogSad, "DialogSad"},
    {MusicTheme::DialogSerious, "DialogSerious"},
    {MusicTheme::LevelTenseDangerIntensive, "LevelTenseDangerIntensive"},
    {MusicTheme::CutsceneC01CH01, "CutsceneC01CH01"},
};
constexpr EnumTable<MusicTheme> EnumTableOf(MusicTheme) { return {"MusicTheme", kMusicThemeNames}; }

// Scene data names themes ("Location"), not numbers.
inline bool EnumFromName(std::string_view name, MusicTheme& theme) {
  const auto value = EnumUtils::TryParse<MusicTheme>(name);
  if (value) theme = *value;
  return value.has_value();
}

}  // namespace tc
