/*
 * Defines the special kinds and the suits of tiles as enums with fixed numbers, each with a table
 * pairing its values with their names. The EnumTableOf overloads let generic enum code find the
 * right table from the enum's type alone.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// The special kind of a tile.
enum class TileType : int32_t {
  None = 0,
  Basic = 1,
  Locked = 2,
  Flower = 3,
  Freezing = 4,
  Hidden = 5,
  Rabbit = 6,
  TimeBonus = 7,
};

// The table is written by hand, so a new kind needs a row here as well as its enumerator.
inline constexpr EnumName<TileType> kTileTypeNames[] = {
    {TileType::None, "None"},     {TileType::Basic, "Basic"},         {TileType::Locked, "Locked"},
    {TileType::Flower, "Flower"}, {TileType::Freezing, "Freezing"},   {TileType::Hidden, "Hidden"},
    {TileType::Rabbit, "Rabbit"}, {TileType::TimeBonus, "TimeBonus"},
};
// The parameter has no name because only its type matters: it picks the overload.
constexpr EnumTable<TileType> EnumTableOf(TileType) { return {"TileType", kTileTypeNames}; }

// The suit a symbol belongs to; Puzzle marks a tile that carries a collectable element.
enum class TileSuitType : int32_t {
  // On a pair's first tile this means no preset suit: InitTilesPairOptions serves such pairs last,
  // from the symbols of all suits.
  None = 0,
  Points = 1,
  Bamboo = 2,
  Characters = 3,
  Winds = 4,
  Dragons = 5,
  Seasons = 6,
  Flowers = 7,
  GrowingFlower = 8,
  Rabbit = 9,
  Puzzle = 10,
  Letter = 11,
  Gavel = 12,
  Lightning = 13,
};

// Must stay in step with the enum above, one row for each suit.
inline constexpr EnumName<TileSuitType> kTileSuitTypeNames[] = {
    {TileSuitType::None, "None"},
    {TileSuitType::Points, "Points"},
    {TileSuitType::Bamboo, "Bamboo"},
    {TileSuitType::Characters, "Characters"},
    {TileSuitType::Winds, "Winds"},
    {TileSuitType::Dragons, "Dragons"},
    {TileSuitType::Seasons, "Seasons"},
    {TileSuitType::Flowers, "Flowers"},
    {TileSuitType::GrowingFlower, "GrowingFlower"},
    {TileSuitType::Rabbit, "Rabbit"},
    {TileSuitType::Puzzle, "Puzzle"},
    {TileSuitType::Letter, "Letter"},
    {TileSuitType::Gavel, "Gavel"},
    {TileSuitType::Lightning, "Lightning"},
};
constexpr EnumTable<TileSuitType> EnumTableOf(TileSuitType) {
  return {"TileSuitType", kTileSuitTypeNames};
}

}  // namespace tc
