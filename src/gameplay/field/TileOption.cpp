/*
 * Turns the JSON description of tile symbols, suits and tile sets into the structs the field uses,
 * and looks up a suit in a loaded set. Each overload reads its own keys, with a set holding suits
 * and a suit holding symbol options. Colours and letters have hand-written parsers that throw
 * std::invalid_argument on text they cannot accept.
 */
#include "gameplay/field/TileOption.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "gameplay/field/JsonRead.h"

namespace tc {

using fieldjson::ReadKey;

namespace {

// The first character of a UTF-8 text, as long as it lies in the basic plane.
char16_t LetterFromUtf8(const std::string& text) {
  if (text.empty()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  if (s[0] < 0x80) return s[0];
  // Two bytes carry 5 and 6 bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  if ((s[0] & 0xE0) == 0xC0 && text.size() >= 2) {
    return static_cast<char16_t>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
  }
  // Three bytes carry 4, 6 and 6 bits: E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = 0x4E2D.
  if ((s[0] & 0xF0) == 0xE0 && text.size() >= 3) {
    return static_cast<char16_t>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
  }
  // Reached by four-byte characters, which do not fit one char16_t, by sequences cut short and by
  // a stray continuation byte.
  throw std::invalid_argument("letter must be one character of the basic plane");
}

// Expects two hex digits at that offset, which ColorFromJson has checked beforehand: "80" gives
// 128 / 255, about 0.502.
float Channel(const std::string& hex, size_t at) {
  return static_cast<float>(std::strtol(hex.substr(at, 2).c_str(), nullptr, 16)) / 255.f;
}

}  // namespace

const TileSuitDesc& TileSetDesc::GetSuit(TileSuitType suit) const {
  // Static, so the reference returned for a missing suit stays valid after the call.
  static const TileSuitDesc kEmpty{};
  for (const auto& s : tileSuits) {
    if (s.type == suit) return s;
  }
  return kEmpty;
}

platform::Color ColorFromJson(const nlohmann::json& j) {
  if (j.is_string()) {
    const std::string text = j.get<std::string>();
    // The length is tested first, so text[0] is not read from an empty text. "#FF8000" passes and
    // becomes 1, 0.502, 0 with alpha 1.
    const bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                    text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) throw std::invalid_argument("colour must be #RRGGBB or #RRGGBBAA: " + text);
    return {Channel(text, 1), Channel(text, 3), Channel(text, 5),
            text.size() == 9 ? Channel(text, 7) : 1.f};
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1, so an array of three channels is opaque.
    float c[4] = {0.f, 0.f, 0.f, 1.f};
    for (size_t i = 0; i < j.size(); ++i) fieldjson::ReadNumber(j[i], c[i]);
    return {c[0], c[1], c[2], c[3]};
  }
  throw std::invalid_argument("colour must be a text or an array of 3 or 4 channels");
}

void from_json(const nlohmann::json& j, TileOptionBase& o) {
  ReadKey(j, "sprites", o.sprites);
  if (j.contains("letter")) o.letter = LetterFromUtf8(j["letter"].get<std::string>());
}

void from_json(const nlohmann::json& j, TileOption& o) {
  // The cast picks the base overload; without it this function would call itself forever.
  // pairsCount is not read, being a running count and not part of the description.
  from_json(j, static_cast<TileOptionBase&>(o));
  ReadKey(j, "typeId", o.typeId);
  ReadKey(j, "weight", o.weight);
  ReadKey(j, "suitType", o.suitType);
}

void from_json(const nlohmann::json& j, TileSuitDesc& s) {
  ReadKey(j, "type", s.type);
  ReadKey(j, "tileOptions", s.tileOptions);
}

void from_json(const nlohmann::json& j, TileSetDesc& s) {
  ReadKey(j, "type", s.type);
  ReadKey(j, "backgroundFace", s.backgroundFace);
  ReadKey(j, "backgroundFaceGreen", s.backgroundFaceGreen);
  ReadKey(j, "backgroundNape", s.backgroundNape);
  ReadKey(j, "shadow", s.shadow);
  ReadKey(j, "greyColor", s.greyColor);
  ReadKey(j, "redColor", s.redColor);
  ReadKey(j, "textCounterColor", s.textCounterColor);
  ReadKey(j, "tileSuits", s.tileSuits);
  ReadKey(j, "hiddenEffectTemplate", s.hiddenEffectTemplate);
}

}  // namespace tc
