/*
 * Pairs each application switch with its text name for the enum helpers. A new mode needs a row in
 * the name table as well.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// Application-wide switches, each locked while any lock request is outstanding.
enum class Mode : int32_t {
  None = 0,
  PlayerInputLocked = 1,
  ButtonBackLocked = 2,
  FieldChoreographyPlaying = 3,
  GavelActive = 4,
};

inline constexpr EnumName<Mode> kModeNames[] = {
    {Mode::None, "None"},
    {Mode::PlayerInputLocked, "PlayerInputLocked"},
    {Mode::ButtonBackLocked, "ButtonBackLocked"},
    {Mode::FieldChoreographyPlaying, "FieldChoreographyPlaying"},
    {Mode::GavelActive, "GavelActive"},
};
// The argument's value is unused; its type selects this overload.
constexpr EnumTable<Mode> EnumTableOf(Mode) { return {"Mode", kModeNames}; }

}  // namespace tc
