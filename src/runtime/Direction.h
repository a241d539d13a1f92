#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// One of the four flat directions of the field.
enum class Direction : uint8_t { None = 0, Left = 1, Right = 2, Up = 3, Down = 4 };

inline constexpr EnumName<Direction> kDirectionNames[] = {
    {Direction::None, "None"}, {Direction::Left, "Left"}, {Direction::Right, "Right"},
    {Direction::Up, "Up"},     {Direction::Down, "Down"},
};
constexpr EnumTable<Direction> EnumTableOf(Direction) { return {"Direction", kDirectionNames}; }

}  // namespace tc
