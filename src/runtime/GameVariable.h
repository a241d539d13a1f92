/*
 * Defines the keys under which GlobalCache files its int, bool and float variables, and pairs each
 * key with its text name.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// Names of the small typed variables of the global cache.
enum class GameVariable : int32_t {
  None = 0,
  SkipChoreographies = 2,
  OpenSelectCaseWindowOnNextCase = 3,
  ApplicationLoadingTime = 1000,
};

// A new enumerator needs its own entry here, since the table is written by hand.
inline constexpr EnumName<GameVariable> kGameVariableNames[] = {
    {GameVariable::None, "None"},
    {GameVariable::SkipChoreographies, "SkipChoreographies"},
    {GameVariable::OpenSelectCaseWindowOnNextCase, "OpenSelectCaseWindowOnNextCase"},
    {GameVariable::ApplicationLoadingTime, "ApplicationLoadingTime"},
};
// The unnamed parameter only selects this overload by its type; its value is ignored.
constexpr EnumTable<GameVariable> EnumTableOf(GameVariable) { return {"GameVariable", kGameVariableNames}; }

}  // namespace tc
