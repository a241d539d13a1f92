/*
 * Keeps one process-wide table of sprite definitions and turns names and characters into ids that
 * index it. The table starts with the built-in shapes and grows as glyphs are first asked for and
 * new shapes are defined; entries are replaced in place but not removed, so an id stays good.
 * TryFind looks among the known names and, failing that, decodes the name as UTF-8 and makes a
 * glyph of a single character. Find adds the fallback and the warning, and SpriteRef keeps the
 * resulting id beside the name.
 */
#include "platform/present/Sprites.h"

#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/engine/Log.h"
#include "platform/present/Fonts.h"

namespace tc::platform {

namespace {

Color Rgb(float r, float g, float b, float a = 1.f) { return {r, g, b, a}; }

// A definition's id is its place in this deque. kWhite is 0 and Missing() returns 1, so "white"
// and "missing" have to stay first and second; new shapes go after them.
std::deque<SpriteDef> BuiltIn() {
  std::deque<SpriteDef> d;
  auto add = [&](SpriteDef def) { d.push_back(std::move(def)); };
  add({.name = "white"});
  add({.name = "missing", .top = Rgb(1.f, 0.f, 1.f), .bottom = Rgb(1.f, 0.f, 1.f)});
  add({.name = "circle", .shape = SpriteShape::Ellipse});
  add({.name = "circle/hole", .shape = SpriteShape::EllipseHole});
  add({.name = "star", .shape = SpriteShape::Star});
  add({.name = "rounded", .shape = SpriteShape::RoundedRect, .radius = 12.f});
  // Half of the shorter side rounds the ends fully: a 200 × 60 pill gets a radius of 30.
  add({.name = "pill", .shape = SpriteShape::RoundedRect, .radius = 0.5f, .relative = true});
  // A loupe's rim: a brass ring with nothing inside, so what it magnifies shows through.
  add({.name = "loupe/rim",
       .shape = SpriteShape::RoundedRect,
       .radius = 0.5f,
       .relative = true,
       .top = Color::Clear(),
       .bottom = Color::Clear(),
       .border = Rgb(0.62f, 0.46f, 0.2f),
       .borderWidth = 0.07f});
  // Window and HUD backgrounds: a soft top-to-bottom shade and a faint rim.
  add({.name = "panel",
       .shape = SpriteShape::RoundedRect,
       .radius = 26.f,
       .top = Rgb(1.f, 1.f, 1.f),
       .bottom = Rgb(0.90f, 0.90f, 0.92f),
       .border = Rgb(0.f, 0.f, 0.f, 0.16f),
       .borderWidth = 2.f,
       .highlight = Rgb(1.f, 1.f, 1.f, 0.7f)});
  // Buttons: brighter on top with a darker lip at the bottom, so they read as pressable.
  add({.name = "button",
       .shape = SpriteShape::RoundedRect,
       .radius = 20.f,
       .top = Rgb(1.f, 1.f, 1.f),
       .bottom = Rgb(0.78f, 0.78f, 0.80f),
       .border = Rgb(0.f, 0.f, 0.f, 0.22f),
       .borderWidth = 2.f,
       .highlight = Rgb(1.f, 1.f, 1.f, 0.55f)});
  add({.name = "shadow",
       .shape = SpriteShape::SoftShadow,
       .radius = 26.f,
       .top = Rgb(0.f, 0.f, 0.f, 0.45f),
       .bottom = Rgb(0.f, 0.f, 0.f, 0.45f),
       .blur = 14.f});
  // Backgrounds: light at the top, shaded towards the bottom; opaque, so it copies fast.
  add({.name = "gradient",
       .shape = SpriteShape::Gradient,
       .top = Rgb(1.f, 1.f, 1.f, 1.f),
       .bottom = Rgb(0.55f, 0.55f, 0.55f, 1.f)});
  add({.name = "fade",
       .shape = SpriteShape::Gradient,
       .top = Rgb(1.f, 1.f, 1.f, 1.f),
       .bottom = Rgb(1.f, 1.f, 1.f, 0.f)});
  // Tiles: an ivory face over a jade back that shows as the edge below and to the right.
  add({.name = "tile/face",
       .shape = SpriteShape::RoundedRect,
       .radius = 0.14f,
       .relative = true,
       .top = Rgb(1.f, 0.992f, 0.955f),
       .bottom = Rgb(0.93f, 0.905f, 0.83f),
       .border = Rgb(0.55f, 0.49f, 0.38f, 0.55f),
       .borderWidth = 0.025f,
       .highlight = Rgb(1.f, 1.f, 1.f, 0.9f)});
  add({.name = "tile/face_green",
       .shape = SpriteShape::RoundedRect,
       .radius = 0.14f,
       .relative = true,
       .top = Rgb(0.86f, 1.f, 0.86f),
       .bottom = Rgb(0.68f, 0.88f, 0.66f),
       .border = Rgb(0.25f, 0.45f, 0.25f, 0.6f),
       .borderWidth = 0.025f,
       .highlight = Rgb(1.f, 1.f, 1.f, 0.8f)});
  add({.name = "tile/nape",
       .shape = SpriteShape::RoundedRect,
       .radius = 0.16f,
       .relative = true,
       .top = Rgb(0.93f, 0.86f, 0.70f),
       .bottom = Rgb(0.62f, 0.50f, 0.33f),
       .border = Rgb(0.30f, 0.22f, 0.12f, 0.65f),
       .borderWidth = 0.025f});
  // Relative like the tile, so the shadow scales with it: where the shorter side is 100, the
  // radius is 16 and the soft edge 12.
  add({.name = "tile/shadow",
       .shape = SpriteShape::SoftShadow,
       .radius = 0.16f,
       .relative = true,
       .top = Rgb(0.f, 0.f, 0.f, 0.5f),
       .bottom = Rgb(0.f, 0.f, 0.f, 0.5f),
       .blur = 0.12f});
  // The other tile sets' faces and backs, the same shapes in their own colours.
  const auto tileLook = [&](const char* name, Color top, Color bottom, Color border, float radius) {
    // Names have to differ from those above, since the registry keeps the first id for a name
    // given twice.
    add({.name = name,
         .shape = SpriteShape::RoundedRect,
         .radius = radius,
         .relative = true,
         .top = top,
         .bottom = bottom,
         .border = border,
         .borderWidth = 0.025f,
         .highlight = Rgb(1.f, 1.f, 1.f, 0.6f)});
  };
  tileLook("face/parchment", Rgb(0.98f, 0.94f, 0.84f), Rgb(0.88f, 0.8f, 0.64f), Rgb(0.45f, 0.35f, 0.2f, 0.6f), 0.1f);
  tileLook("nape/leather", Rgb(0.62f, 0.36f, 0.22f), Rgb(0.38f, 0.2f, 0.12f), Rgb(0.2f, 0.1f, 0.05f, 0.7f), 0.12f);
  tileLook("face/jade", Rgb(0.93f, 1.f, 0.95f), Rgb(0.78f, 0.9f, 0.82f), Rgb(0.2f, 0.45f, 0.3f, 0.6f), 0.14f);
  tileLook("nape/jade", Rgb(0.3f, 0.62f, 0.45f), Rgb(0.12f, 0.38f, 0.25f), Rgb(0.05f, 0.2f, 0.1f, 0.7f), 0.16f);
  tileLook("face/frost", Rgb(0.97f, 0.99f, 1.f), Rgb(0.82f, 0.9f, 0.98f), Rgb(0.3f, 0.45f, 0.65f, 0.6f), 0.14f);
  tileLook("nape/frost", Rgb(0.45f, 0.62f, 0.86f), Rgb(0.22f, 0.35f, 0.62f), Rgb(0.1f, 0.15f, 0.35f, 0.7f), 0.16f);
  // Reward chests: a wooden one and three metal skins; the lid and body share the look.
  const auto chestLook = [&](const char* name, Color top, Color bottom) {
    add({.name = name,
         .shape = SpriteShape::RoundedRect,
         .radius = 0.16f,
         .relative = true,
         .top = top,
         .bottom = bottom,
         .border = Rgb(0.12f, 0.07f, 0.04f, 0.75f),
         .borderWidth = 0.05f,
         .highlight = Rgb(1.f, 1.f, 1.f, 0.45f)});
  };
  chestLook("chest/wood", Rgb(0.66f, 0.43f, 0.24f), Rgb(0.42f, 0.25f, 0.12f));
  chestLook("chest/red", Rgb(0.86f, 0.2f, 0.18f), Rgb(0.56f, 0.08f, 0.08f));
  chestLook("chest/silver", Rgb(0.9f, 0.92f, 0.95f), Rgb(0.58f, 0.62f, 0.68f));
  chestLook("chest/golden", Rgb(1.f, 0.86f, 0.36f), Rgb(0.8f, 0.56f, 0.1f));
  add({.name = "tile/glow",
       .shape = SpriteShape::SoftShadow,
       .radius = 0.18f,
       .relative = true,
       .top = Rgb(1.f, 1.f, 1.f, 1.f),
       .bottom = Rgb(1.f, 1.f, 1.f, 1.f),
       .blur = 0.16f});
  return d;
}

// byName holds shape names and the glyph names already looked up; glyphs finds a glyph by face and
// character. Both store indexes into defs, so an entry there must not be erased or moved.
struct Registry {
  std::deque<SpriteDef> defs = BuiltIn();  // stable references while glyphs are added
  std::map<std::string, SpriteId, std::less<>> byName;
  std::unordered_map<uint64_t, SpriteId> glyphs;
  std::set<std::string, std::less<>> warned;

  Registry() {
    for (size_t i = 0; i < defs.size(); ++i) byName.emplace(defs[i].name, static_cast<SpriteId>(i));
  }
};

Registry& Reg() {
  static Registry r;
  return r;
}

FontFace FaceFor(char32_t c) {
  // The tile faces and card-like symbols come from Symbola; DejaVu draws the rest it has.
  if (c >= 0x1F000 && c <= 0x1F0FF) return FontFace::Symbols;
  // Reached outside the tile and card block, which takes Symbols even if Sans has the character
  // too. What Sans lacks goes to Symbols unchecked.
  if (FontLibrary::Instance().Provides(FontFace::Sans, c)) return FontFace::Sans;
  return FontFace::Symbols;
}

}  // namespace

// The lead byte tells how many continuation bytes follow, and six bits are shifted in from each.
// "★" is E2 98 85: the lead leaves 2, then 2 << 6 | 0x18 = 0x98, then 0x98 << 6 | 0x05 = 0x2605.
// Overlong forms are decoded like proper ones; TryFind has its own check for them.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The last byte needed lies at i + extra. A sequence that the end of the text cuts short gives
    // one U+FFFD and ends the decoding.
    if (i + static_cast<size_t>(extra) >= s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips the lead byte alone, so the byte that broke the sequence is read afresh: C3 followed
      // by "A" gives U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// The range picks the length: U+2605 is below 0x10000 and becomes the three bytes E2 98 85. The
// value is not checked, so the caller has to pass a real codepoint.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Counts by skipping continuation bytes rather than decoding: one character of "éa" is two bytes.
// A count of zero or less gives an empty view, a count past the end the whole text. The view
// points into `text`, whose storage must outlive it.
std::string_view Utf8Prefix(std::string_view text, int count) {
  size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

SpriteId SpriteAtlas::Glyph(FontFace face, char32_t codepoint) {
  Registry& r = Reg();
  // Face in the upper half, character in the lower, so one character in two faces gets two ids:
  // Symbols (2) with U+1F007 gives 0x20001F007.
  const uint64_t key = (static_cast<uint64_t>(face) << 32) | codepoint;
  if (const auto it = r.glyphs.find(key); it != r.glyphs.end()) return it->second;
  SpriteDef def;
  AppendUtf8(def.name, codepoint);
  def.shape = SpriteShape::Glyph;
  def.face = face;
  def.codepoint = codepoint;
  if (face == FontFace::Symbols && codepoint >= 0x1F000 && codepoint <= 0x1F02B) def.inset = 0.075f;
  const auto id = static_cast<SpriteId>(r.defs.size());
  r.defs.push_back(std::move(def));
  r.glyphs.emplace(key, id);
  return id;
}

// Known names come before glyphs. A failed lookup leaves `id` alone and stores nothing, so the
// same name is found later once Define has added it.
bool SpriteAtlas::TryFind(std::string_view name, SpriteId& id) {
  Registry& r = Reg();
  if (const auto it = r.byName.find(name); it != r.byName.end()) {
    id = it->second;
    return true;
  }
  const std::u32string cps = DecodeUtf8(name);
  // One character, perhaps followed by a variation selector.
  if (cps.empty() || cps.size() > 2 || (cps.size() == 2 && (cps[1] < 0xFE00 || cps[1] > 0xFE0F))) {
    return false;
  }
  // An ASCII character has to be the whole name: "1" with a variation selector, or an overlong
  // spelling of a letter, is refused.
  if (cps[0] < 0x80 && name.size() > 1) return false;
  id = Glyph(FaceFor(cps[0]), cps[0]);
  // Remembers the spelling as given, so "★" with and without a selector are two names for one id.
  r.byName.emplace(std::string(name), id);
  return true;
}

SpriteId SpriteAtlas::Find(std::string_view name) {
  SpriteId id = 0;
  if (TryFind(name, id)) return id;
  Registry& r = Reg();
  if (r.warned.emplace(std::string(name)).second) {
    Log::Warning("Sprite not found: \"" + std::string(name) + "\"");
  }
  return Missing();
}

SpriteId SpriteAtlas::Missing() { return 1; }

void SpriteRef::Set(std::string name) {
  // The same name is not looked up twice. An empty one goes on to the lines below, where it stands
  // for the white sprite instead of a missing one.
  if (name == name_ && !name_.empty()) return;
  name_ = std::move(name);
  id_ = name_.empty() ? SpriteAtlas::kWhite : SpriteAtlas::Find(name_);
}

void SpriteRef::ReadFrom(const Json& j, const ReadSite& site) {
  if (!j.is_string()) site.Fail("expected the name of a sprite");
  Set(j.get<std::string>());
}

// An id past the end gives the "missing" sprite. The reference stays good while the table grows,
// but Define can change what it refers to.
const SpriteDef& SpriteAtlas::Get(SpriteId id) {
  Registry& r = Reg();
  if (id >= r.defs.size()) return r.defs[Missing()];
  return r.defs[id];
}

// Replacing keeps the id, so a SpriteRef that already holds it gets the new look without another
// lookup.
SpriteId SpriteAtlas::Define(SpriteDef def) {
  Registry& r = Reg();
  if (const auto it = r.byName.find(def.name); it != r.byName.end()) {
    r.defs[it->second] = std::move(def);
    return it->second;
  }
  const auto id = static_cast<SpriteId>(r.defs.size());
  // Has to come before the move below, which takes the name out of `def`.
  r.byName.emplace(def.name, id);
  r.defs.push_back(std::move(def));
  return id;
}

}  // namespace tc::platform
