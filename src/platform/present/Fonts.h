#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/present/DrawList.h"
#include "platform/present/Sprites.h"

struct _TTF_Font;
struct SDL_Surface;

namespace tc::platform {

enum class TextAnchor : uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

std::string_view ToString(TextAnchor anchor);
bool EnumFromName(std::string_view name, TextAnchor& anchor);

// A font name as data writes it: "DejaVuSans", "DejaVuSans-Bold" or "Symbola".
std::string_view ToString(FontFace face);
bool EnumFromName(std::string_view name, FontFace& face);

// Where a glyph's ink lies, in pixels from the pen position on the baseline (y up).
struct GlyphMetrics {
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  int advance = 0;
};

// One glyph of a laid-out text: its sprite over a rectangle in pixels from the top left of the
// text's box.
struct GlyphQuad {
  SpriteId sprite = 0;
  PixelRect rect;
  float px = 0.f;
};

struct TextStyle {
  FontFace face = FontFace::Sans;
  int px = 16;
  TextAnchor anchor = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.f;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;
  float width = 0.f;   // of the widest line
  float height = 0.f;  // of all lines
};

// A text and its layout, laid out again only when the text, the style or the box changes.
class TextBlock {
 public:
  const std::string& Text() const { return text_; }
  bool Empty() const { return decoded_.empty(); }
  void SetText(std::string text);
  const TextLayout& Layout(const TextStyle& style, float boxW, float boxH);

  // Data gives it as a plain text.
  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const { j = text_; }

 private:
  std::string text_;
  std::u32string decoded_;
  TextLayout layout_;
  bool valid_ = false;
  TextStyle style_;
  float boxW_ = 0.f;
  float boxH_ = 0.f;
};

// The game's fonts, found through fontconfig (DejaVu Sans regular and bold, Symbola) and
// opened with SDL_ttf at each pixel size asked for. Nothing here needs a display. Without the
// fonts, metrics are estimated so layout still works and glyphs draw as nothing.
class FontLibrary {
 public:
  static FontLibrary& Instance();
  ~FontLibrary();

  bool Available(FontFace face) const;
  const std::string& FilePath(FontFace face) const;
  bool Provides(FontFace face, char32_t c);
  const GlyphMetrics& Glyph(FontFace face, char32_t c, int px);
  int Ascent(FontFace face, int px);
  int LineHeight(FontFace face, int px);

  // The face that draws `c`: `face` itself, else Symbola when it has the character.
  FontFace FaceFor(FontFace face, char32_t c);

  // White glyph pixels cropped to the ink (ARGB8888), or null; the caller frees it.
  SDL_Surface* RenderGlyph(FontFace face, char32_t c, int px);

  // Lays `text` out in a box of boxW × boxH pixels; lines break at spaces when `wrap` and the
  // box has a width, and at '\n' always.
  void Layout(std::u32string_view text, const TextStyle& style, float boxW, float boxH,
              TextLayout& out);

 private:
  FontLibrary();
  _TTF_Font* Open(FontFace face, int px);

  struct Face {
    std::string path;
    std::unordered_map<int, _TTF_Font*> sizes;
  };
  Face faces_[3];
  std::unordered_map<uint64_t, GlyphMetrics> metrics_;
  std::unordered_map<uint64_t, bool> provides_;
  bool ttf_ = false;
  bool fontconfig_ = false;
};

}  // namespace tc::platform
