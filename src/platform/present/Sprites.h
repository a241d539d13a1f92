#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/Color.h"
#include "platform/present/DrawList.h"

namespace tc::platform {

enum class FontFace : uint8_t { Sans, SansBold, Symbols };

// How a sprite's pixels are made. Sprites are drawn shapes and glyphs, rasterised at the size
// they are shown at, so they stay sharp at any window size.
enum class SpriteShape : uint8_t {
  Solid,        // a flat rectangle
  RoundedRect,  // rounded corners, vertical gradient, optional border and top highlight
  Ellipse,
  EllipseHole,  // filled everywhere but inside the ellipse: a round window in a shade
  Star,        // five points
  SoftShadow,  // a blurred rounded rectangle
  Gradient,    // vertical gradient from `top` to `bottom`, no shape
  Glyph,       // one character of a font, cropped to its ink
  Picture,     // pixels made at run time (a captured picture), scaled to the size shown
};

struct SpriteDef {
  std::string name;
  SpriteShape shape = SpriteShape::Solid;
  // Corner radius: a fraction of the shorter side when `relative`, else pixels of the 540 × 960
  // screen (scaled with the output).
  float radius = 0.f;
  bool relative = false;
  Color top = Color::White();
  Color bottom = Color::White();
  Color border = Color::Clear();
  float borderWidth = 0.f;           // same unit as the radius
  Color highlight = Color::Clear();  // a thin light line under the top edge
  float blur = 0.f;  // SoftShadow: the width of the soft edge, same unit as the radius
  FontFace face = FontFace::Sans;
  char32_t codepoint = 0;
  // Glyph: the fraction of the ink cut from each side when shown as a picture; the mahjong
  // glyphs draw their own tile outline, which the tile sprites already give.
  float inset = 0.f;
  // Picture: straight RGBA rows, and a version that changes with every new picture.
  std::shared_ptr<const std::vector<uint8_t>> pixels = nullptr;
  int pixelsWidth = 0;
  int pixelsHeight = 0;
  uint32_t version = 0;
};

// The sprites the game can name. Built-in shapes have fixed names ("white", "panel",
// "tile/face", ...); any other name that is one character of text ("\U0001F007", "★") is that
// glyph, from Symbola for the mahjong tiles and symbols, from DejaVu Sans otherwise. Ids are
// stable for the process, so renderers cache by id.
class SpriteAtlas {
 public:
  static constexpr SpriteId kWhite = 0;

  // The id of a name; an unknown name logs one warning and gives the "missing" sprite.
  static SpriteId Find(std::string_view name);
  // Without the warning; false when the name is neither a shape nor one character.
  static bool TryFind(std::string_view name, SpriteId& id);
  static SpriteId Glyph(FontFace face, char32_t codepoint);
  static const SpriteDef& Get(SpriteId id);
  static SpriteId Missing();
  // Adds or replaces a shape by name (tests, authored looks).
  static SpriteId Define(SpriteDef def);
};

// A sprite setting: its name as data writes it, and its id, looked up when the name is set.
class SpriteRef {
 public:
  SpriteRef() = default;
  explicit SpriteRef(std::string name) { Set(std::move(name)); }

  const std::string& Name() const { return name_; }
  SpriteId Id() const { return id_; }
  bool Empty() const { return name_.empty(); }
  void Set(std::string name);

  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const { j = name_; }

 private:
  std::string name_;
  SpriteId id_ = 0;
};

// The codepoints of a UTF-8 text; malformed bytes read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);
// The first `count` characters of a UTF-8 text; a character is never split.
std::string_view Utf8Prefix(std::string_view text, int count);

}  // namespace tc::platform
