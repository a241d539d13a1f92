#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "gameplay/field/TileTypes.h"
#include "platform/engine/Color.h"
#include "platform/engine/Template.h"
#include "runtime/ConsumableType.h"

namespace tc {

// A picture, named by what the renderer draws: a glyph text for tile faces ("\U0001F007"), an
// image name otherwise.
using Sprite = std::string;

struct TileOptionBase {
  // Each tile bearing the symbol shows one of these, chosen at random.
  std::vector<Sprite> sprites;
  // The letter of a letter symbol.
  char16_t letter = 0;
};

// One symbol: tiles match when their typeId is equal.
struct TileOption : TileOptionBase {
  static constexpr int32_t specialTileOptionStartIndex = 1 << 24;
  static constexpr int32_t puzzleTileOptionStartIndex = 1 << 25;

  int32_t typeId = 0;
  float weight = 0.f;
  TileSuitType suitType = TileSuitType::None;
  // Pairs given this symbol so far in the current activation.
  int32_t pairsCount = 0;

  TileOption() = default;
  TileOption(int32_t typeId_, std::vector<Sprite> sprites_, char16_t letter_, float weight_,
             TileSuitType suitType_)
      : TileOptionBase{std::move(sprites_), letter_},
        typeId(typeId_),
        weight(weight_),
        suitType(suitType_) {}

  bool IsSpecial() const { return typeId >= specialTileOptionStartIndex; }
  int32_t GetHashCode() const { return typeId; }
  friend bool operator==(const TileOption& a, const TileOption& b) { return a.typeId == b.typeId; }
};

using TileOptionPtr = std::shared_ptr<TileOption>;

struct TileSuitDesc {
  TileSuitType type = TileSuitType::None;
  std::vector<TileOptionBase> tileOptions;
};

// One tile set: the look of every tile and the pictures of every suit.
struct TileSetDesc {
  // The tile-set item it belongs to.
  ConsumableType type{};
  Sprite backgroundFace;
  Sprite backgroundFaceGreen;
  Sprite backgroundNape;
  Sprite shadow;
  platform::Color greyColor;
  platform::Color redColor;
  platform::Color textCounterColor;
  std::vector<TileSuitDesc> tileSuits;
  platform::TemplateRef hiddenEffectTemplate;

  // The first suit of that type, or an empty one.
  const TileSuitDesc& GetSuit(TileSuitType suit) const;
};

// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with channels from 0 to 1; letters a
// one-character text. Absent keys keep their defaults.
void from_json(const nlohmann::json& j, TileOptionBase& o);
void from_json(const nlohmann::json& j, TileOption& o);
void from_json(const nlohmann::json& j, TileSuitDesc& s);
void from_json(const nlohmann::json& j, TileSetDesc& s);
platform::Color ColorFromJson(const nlohmann::json& j);

}  // namespace tc
