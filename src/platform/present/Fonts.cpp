/*
 * Finds the three font files, opens them with SDL_ttf once per pixel size, and turns text into
 * positioned glyph quads and single glyphs into pixels. Metrics, line heights and rendering go
 * through Open, which keeps fonts by size; metrics and coverage have caches of their own in the
 * one FontLibrary. Layout first cuts the text into lines, then places the glyphs, choosing the
 * face per character with FaceFor. TextBlock holds a decoded text with its last layout and asks
 * for a new one only after a change.
 */
#include "platform/present/Fonts.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/engine/Log.h"
#include "platform/present/FontApi.h"
#include "platform/present/NameTable.h"

namespace tc::platform {

namespace {

constexpr std::array<std::string_view, 9> kAnchorNames = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr std::array<std::string_view, 3> kFaceNames = {"DejaVuSans", "DejaVuSans-Bold", "Symbola"};

struct FaceQuery {
  const char* pattern;
  const char* family;
  const char* fallback;
};
// Indexed like faces_ and kFaceNames, so the three must keep the same order as FontFace.
constexpr FaceQuery kQueries[3] = {
    {"DejaVu Sans:style=Book", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DejaVu Sans:style=Bold", "DejaVu Sans",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"Symbola", "Symbola", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"},
};

// The usual place first: asking fontconfig loads its whole configuration, milliseconds before
// the first frame. fontconfig answers with its best match even for a missing family: accept
// only the family asked for.
std::string FindFontFile(const FaceQuery& q, bool& usedFontconfig) {
  // With an error code the check does not throw; an unreadable path just counts as absent.
  std::error_code ec;
  if (std::filesystem::is_regular_file(q.fallback, ec)) return q.fallback;
  const FontconfigApi* fc = LoadFontconfigApi();
  if (!fc) return {};
  usedFontconfig = true;
  std::string path;
  if (FcPattern* pattern = fc->NameParse(reinterpret_cast<const FcChar8*>(q.pattern))) {
    fc->ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc->DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = fc->FontMatch(nullptr, pattern, &result)) {
      FcChar8* family = nullptr;
      FcChar8* file = nullptr;
      if (fc->PatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
          fc->PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          std::string_view(reinterpret_cast<const char*>(family)) == q.family) {
        // The strings belong to the match, so the path is copied out before the pattern is
        // destroyed.
        path = reinterpret_cast<const char*>(file);
      }
      fc->PatternDestroy(match);
    }
    fc->PatternDestroy(pattern);
  }
  return path;
}

// SDL_ttf, opened with the first font library; null when it cannot be.
const TtfApi* ttfApi = nullptr;

uint64_t Key(FontFace face, int px, char32_t c) {
  // Face in the top byte, size in the next 24 bits, character in the low 32: face 1, 16 px, 'A'
  // gives 0x0100001000000041.
  return (static_cast<uint64_t>(face) << 56) | (static_cast<uint64_t>(px & 0xFFFFFF) << 32) | c;
}

}  // namespace

std::string_view ToString(TextAnchor anchor) { return NameOf(kAnchorNames, anchor); }
bool EnumFromName(std::string_view name, TextAnchor& anchor) {
  return FromName(kAnchorNames, name, anchor);
}
std::string_view ToString(FontFace face) { return NameOf(kFaceNames, face); }
bool EnumFromName(std::string_view name, FontFace& face) {
  return FromName(kFaceNames, name, face);
}

FontLibrary& FontLibrary::Instance() {
  static FontLibrary library;
  return library;
}

FontLibrary::FontLibrary() {
  // Both font libraries are opened here, with the first text: a missing SDL_ttf is logged once
  // where it is opened.
  ttfApi = LoadTtfApi();
  ttf_ = ttfApi && (ttfApi->WasInit() > 0 || ttfApi->Init() == 0);
  if (ttfApi && !ttf_) Log::Error(std::string("Fonts: SDL_ttf did not start: ") + SDL_GetError());
  for (size_t i = 0; i < 3; ++i) {
    faces_[i].path = FindFontFile(kQueries[i], fontconfig_);
    if (faces_[i].path.empty()) {
      Log::Warning(std::string("Fonts: ") + kQueries[i].pattern +
                   " not found; its texts stay blank");
    }
  }
}

FontLibrary::~FontLibrary() {
  // Fonts have to be closed before SDL_ttf quits. A size that failed to open is stored as null,
  // hence the test.
  for (Face& f : faces_) {
    for (auto& [px, font] : f.sizes) {
      if (font) ttfApi->CloseFont(font);
    }
  }
  if (ttf_) ttfApi->Quit();
  // The font lookup loaded fontconfig's configuration; give it back.
  if (fontconfig_) {
    if (const FontconfigApi* fc = LoadFontconfigApi()) fc->Fini();
  }
}

bool FontLibrary::Available(FontFace face) const {
  return ttf_ && !faces_[static_cast<size_t>(face)].path.empty();
}

const std::string& FontLibrary::FilePath(FontFace face) const {
  return faces_[static_cast<size_t>(face)].path;
}

TTF_Font* FontLibrary::Open(FontFace face, int px) {
  if (!Available(face) || px <= 0) return nullptr;
  Face& f = faces_[static_cast<size_t>(face)];
  if (const auto it = f.sizes.find(px); it != f.sizes.end()) return it->second;
  TTF_Font* font = ttfApi->OpenFont(f.path.c_str(), px);
  if (!font) Log::Error("Fonts: cannot open " + f.path + ": " + SDL_GetError());
  // A failure is stored too, so a broken font is tried and logged once per size, not on every
  // glyph.
  f.sizes.emplace(px, font);
  return font;
}

bool FontLibrary::Provides(FontFace face, char32_t c) {
  // Coverage does not depend on size, so the key uses 0 and one font at 32 px answers for all
  // sizes.
  const uint64_t key = Key(face, 0, c);
  if (const auto it = provides_.find(key); it != provides_.end()) return it->second;
  TTF_Font* font = Open(face, 32);
  const bool has = font && ttfApi->GlyphIsProvided32(font, c) != 0;
  provides_.emplace(key, has);
  return has;
}

FontFace FontLibrary::FaceFor(FontFace face, char32_t c) {
  // ASCII skips the lookup and stays in the face asked for. A character that neither face has also
  // stays there.
  if (c < 0x80 || Provides(face, c)) return face;
  if (Provides(FontFace::Symbols, c)) return FontFace::Symbols;
  return face;
}

const GlyphMetrics& FontLibrary::Glyph(FontFace face, char32_t c, int px) {
  const uint64_t key = Key(face, px, c);
  if (const auto it = metrics_.find(key); it != metrics_.end()) return it->second;
  GlyphMetrics m;
  if (TTF_Font* font = Open(face, px);
      font && ttfApi->GlyphMetrics32(font, c, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance) == 0) {
  } else {
    // No font: a plain estimate keeps layouts sensible.
    m = {0, px / 2, 0, px * 7 / 10, px * 11 / 20};
  }
  // References into an unordered_map survive later insertions, so callers may hold one while other
  // glyphs are added.
  return metrics_.emplace(key, m).first->second;
}

int FontLibrary::Ascent(FontFace face, int px) {
  if (TTF_Font* font = Open(face, px)) return ttfApi->FontAscent(font);
  return px * 4 / 5;
}

int FontLibrary::LineHeight(FontFace face, int px) {
  if (TTF_Font* font = Open(face, px)) return ttfApi->FontLineSkip(font);
  return px * 6 / 5;
}

SDL_Surface* FontLibrary::RenderGlyph(FontFace face, char32_t c, int px) {
  TTF_Font* font = Open(face, px);
  if (!font) return nullptr;
  SDL_Surface* cell = ttfApi->RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
  if (!cell) return nullptr;
  // The cell starts at the pen (or at the ink when it reaches left of the pen) and holds the
  // font's full height with the baseline at the ascent.
  const GlyphMetrics& m = Glyph(face, c, px);
  // With minX 3 the ink starts at column 3; with minX -2 the cell already begins at the ink, so at
  // column 0. With ascent 15 and maxY 12 it starts at row 3.
  SDL_Rect ink{m.minX - std::min(m.minX, 0), ttfApi->FontAscent(font) - m.maxY, m.maxX - m.minX,
               m.maxY - m.minY};
  // Keeps the rectangle inside the cell and at least one pixel each way, so a glyph without ink
  // still gets a valid surface.
  ink.w = std::max(1, std::min(ink.w, cell->w - ink.x));
  ink.h = std::max(1, std::min(ink.h, cell->h - ink.y));
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, ink.w, ink.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    // Copies colour and alpha unchanged; blending onto the empty surface would darken the soft
    // edges.
    SDL_SetSurfaceBlendMode(cell, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(cell, &ink, out, nullptr);
  }
  SDL_FreeSurface(cell);
  return out;
}

void TextBlock::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  decoded_ = DecodeUtf8(text_);
  valid_ = false;
}

const TextLayout& TextBlock::Layout(const TextStyle& style, float boxW, float boxH) {
  // The returned reference is to layout_, which the next call with a changed text, style or box
  // overwrites.
  if (!valid_ || !(style == style_) || boxW != boxW_ || boxH != boxH_) {
    FontLibrary::Instance().Layout(decoded_, style, boxW, boxH, layout_);
    valid_ = true;
    style_ = style;
    boxW_ = boxW;
    boxH_ = boxH;
  }
  return layout_;
}

void TextBlock::ReadFrom(const Json& j, const ReadSite& site) {
  if (!j.is_string()) site.Fail("expected a text");
  SetText(j.get<std::string>());
}

void FontLibrary::Layout(std::u32string_view text, const TextStyle& style, float boxW, float boxH,
                         TextLayout& out) {
  out.glyphs.clear();
  out.width = out.height = 0.f;
  const int px = std::max(1, style.px);
  const float lineHeight = static_cast<float>(LineHeight(style.face, px)) * style.lineSpacing;
  const float ascent = static_cast<float>(Ascent(style.face, px));
  const bool wrap = style.wrap && boxW > 0.f;

  struct Line {
    // Half open: the newline or space that ended the line is not part of it.
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  auto advanceOf = [&](char32_t c) {
    return static_cast<float>(Glyph(FaceFor(style.face, c), c, px).advance);
  };
  // Trailing spaces are left out, so centred and right-aligned lines are placed by their visible
  // text.
  auto widthOf = [&](size_t b, size_t e) {
    while (e > b && text[e - 1] == U' ') --e;
    float w = 0.f;
    for (size_t i = b; i < e; ++i) w += advanceOf(text[i]);
    return w;
  };
  size_t lineStart = 0;
  size_t lastSpace = std::u32string_view::npos;
  float pen = 0.f;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\n') {
      lines.push_back({lineStart, i, widthOf(lineStart, i)});
      lineStart = i + 1;
      lastSpace = std::u32string_view::npos;
      pen = 0.f;
      continue;
    }
    const float a = advanceOf(c);
    // Breaks at the last space, which is dropped. With a box of 50 and advances of 10, "abcd efgh"
    // overflows at 'e' (50 + 10): the line is "abcd", and the pen restarts at 10 with 'e' already
    // counted. A word with no space before it on its line runs past the box instead of being
    // split.
    if (wrap && c != U' ' && pen + a > boxW && lastSpace != std::u32string_view::npos) {
      lines.push_back({lineStart, lastSpace, widthOf(lineStart, lastSpace)});
      lineStart = lastSpace + 1;
      lastSpace = std::u32string_view::npos;
      pen = widthOf(lineStart, i + 1);
      continue;
    }
    if (c == U' ') lastSpace = i;
    pen += a;
  }
  // Added even for an empty text, so there is at least one line and the height is never below one
  // line's.
  lines.push_back({lineStart, text.size(), widthOf(lineStart, text.size())});

  const auto n = static_cast<float>(lines.size());
  // Line spacing counts only between lines: three lines of height 20 at spacing 1.5 give 30 * 2 +
  // 20 = 80.
  out.height = lineHeight * (n - 1.f) + static_cast<float>(LineHeight(style.face, px));
  for (const Line& l : lines) out.width = std::max(out.width, l.width);

  // Relies on TextAnchor's order, three columns to a row: MiddleRight is 5, so column 2 and row 1.
  const int column = static_cast<int>(style.anchor) % 3;
  const int row = static_cast<int>(style.anchor) / 3;
  // Text taller than its box gets a negative top unless anchored at the top: height 60 in a box of
  // 40, centred, starts at -10.
  const float top = row == 0 ? 0.f : row == 1 ? (boxH - out.height) * 0.5f : boxH - out.height;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    const float left = column == 0 ? 0.f : column == 1 ? (boxW - l.width) * 0.5f : boxW - l.width;
    const float baseline = top + lineHeight * static_cast<float>(li) + ascent;
    float x = left;
    for (size_t i = l.begin; i < l.end; ++i) {
      const char32_t c = text[i];
      // The same choice of face as in advanceOf, so the pen ends where the measured width said.
      const FontFace f = FaceFor(style.face, c);
      const GlyphMetrics& m = Glyph(f, c, px);
      // Spaces and glyphs without ink give no quad but still move the pen.
      if (c != U' ' && m.maxX > m.minX && m.maxY > m.minY) {
        GlyphQuad q;
        q.sprite = SpriteAtlas::Glyph(f, c);
        // Metrics count y upwards from the baseline and the quad counts down from the box's top,
        // so maxY is subtracted.
        q.rect = {x + static_cast<float>(m.minX), baseline - static_cast<float>(m.maxY),
                  static_cast<float>(m.maxX - m.minX), static_cast<float>(m.maxY - m.minY)};
        q.px = static_cast<float>(px);
        out.glyphs.push_back(q);
      }
      x += static_cast<float>(m.advance);
    }
  }
}

}  // namespace tc::platform
