/*
 * Draws a DrawList through SDL, into a window or a picture in memory, and runs the game window
 * that feeds input back. Render picks the path; both walk the items front to back to find what
 * later opaque items hide, then draw the rest back to front. TextureFor and BaseFor turn sprites
 * into cached pixels: an untinted base, then a tinted copy. Lens passes and grading change the
 * world items before the canvases go on top. GameWindow owns the window, its renderer and
 * clipboard, paces frames and translates events.
 */
#include "platform/present/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/present/Fonts.h"
#include "platform/present/ImageApi.h"
#include "platform/present/Presenter.h"
#include "platform/present/ShapeRaster.h"
#include "platform/present/Sprites.h"

namespace tc::platform {

namespace {

// Clamped before scaling, so a channel outside 0..1 cannot wrap around in eight bits; 0.5 gives
// 127.5, rounded to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Pixels are copied one to one: the software renderer stretches blended pictures through a
// slow general path, so every sprite is rasterised at the whole-pixel size it is drawn at.
int Whole(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

// The longest run of rows in which every pixel is opaque: copied without blending, it costs a
// fraction of a blended copy (the middle of panels, tile faces, backgrounds).
void OpaqueBand(SDL_Surface* s, int& begin, int& end) {
  SDL_LockSurface(s);
  begin = end = 0;
  int runStart = -1;
  // Runs one step past the last row, which counts as not opaque, so that a run reaching the bottom
  // is closed too. Of two equally long runs the upper one stays.
  for (int y = 0; y <= s->h; ++y) {
    bool opaque = y < s->h;
    if (opaque) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        if ((row[x] >> 24) != 0xFF) {
          opaque = false;
          break;
        }
      }
    }
    if (opaque && runStart < 0) runStart = y;
    if (!opaque && runStart >= 0) {
      if (y - runStart > end - begin) {
        begin = runStart;
        end = y;
      }
      runStart = -1;
    }
  }
  SDL_UnlockSurface(s);
}

SDL_Rect ToRect(const PixelRect& r) {
  const int x0 = static_cast<int>(std::floor(r.x));
  const int y0 = static_cast<int>(std::floor(r.y));
  const int x1 = static_cast<int>(std::ceil(r.x + r.w));
  const int y1 = static_cast<int>(std::ceil(r.y + r.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Draws into an ARGB picture of its own; a set surface_ is what sends Render down the in-memory
// path. On failure the destructor of the half-built object frees what was made.
std::unique_ptr<SdlRenderer> SdlRenderer::Offscreen(int width, int height) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                               SDL_PIXELFORMAT_ARGB8888);
  if (!r->surface_) {
    Log::Error(std::string("SdlRenderer: no picture: ") + SDL_GetError());
    return nullptr;
  }
  r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->renderer_) {
    Log::Error(std::string("SdlRenderer: no software renderer: ") + SDL_GetError());
    return nullptr;
  }
  return r;
}

// Falls back to SDL's software renderer when there is no accelerated one. surface_ stays null
// here, and the window remains the caller's to destroy.
std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window, bool verticalSync) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->window_ = window;
  r->renderer_ = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | (verticalSync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r->renderer_) {
    Log::Error(std::string("SdlRenderer: no renderer for the window: ") + SDL_GetError());
    return nullptr;
  }
  return r;
}

// Textures go before the renderer they belong to, and the software renderer before the surface it
// draws into but does not own. A base can be null, which SDL_FreeSurface accepts.
SdlRenderer::~SdlRenderer() {
  if (lensTexture_) SDL_DestroyTexture(lensTexture_);
  for (auto& [key, c] : textures_) SDL_DestroyTexture(c.texture);
  for (auto& [key, b] : bases_) SDL_FreeSurface(b.surface);
  if (gradeTexture_) SDL_DestroyTexture(gradeTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::OutputSize(int& width, int& height) const {
  if (surface_) {
    width = surface_->w;
    height = surface_->h;
    return;
  }
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    width = 540;
    height = 960;
  }
}

// Returns the untinted picture behind a key, rasterising it on first use. With the tint taken out
// of the key, a glyph in five colours is rasterised once. The surface belongs to bases_, so
// callers copy it and do not free it; it can be null.
SDL_Surface* SdlRenderer::BaseFor(const DrawItem& item, const Key& key) {
  Key base = key;
  base.tint = 0xFFFFFFFFu;
  if (auto it = bases_.find(base); it != bases_.end()) {
    it->second.lastUsed = frame_;
    return it->second.surface;
  }
  const SpriteDef& def = SpriteAtlas::Get(item.sprite);
  SDL_Surface* surface = nullptr;
  ++rasterised_;
  if (def.shape == SpriteShape::Glyph) {
    surface = FontLibrary::Instance().RenderGlyph(def.face, def.codepoint, key.param);
  } else {
    // Scales the shape along with its corner radius: a radius of 8 drawn with param 16 gives 2.
    // Without a radius or a positive param it stays 1.
    const float uiScale = def.radius > 0.f && item.param > 0.f ? item.param / def.radius : 1.f;
    std::vector<uint8_t> pixels = RasterizeShape(def, key.w, key.h, item.param, uiScale);
    // This surface borrows the vector's memory, so it is converted into one with its own pixels
    // before the vector goes away.
    SDL_Surface* wrapped = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), key.w, key.h, 32,
                                                              key.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (wrapped) {
      surface = SDL_ConvertSurfaceFormat(wrapped, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(wrapped);
    }
  }
  if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    surface = converted;
  }
  bases_.emplace(base, Base{surface, frame_});
  return surface;
}

// Finds or builds the tinted pixels of an item. The key holds what changes the picture: sprite,
// size, param and tint; rotation and flip are applied when drawing. Returns null when nothing
// could be made. The pointer is kept in Prepared until the frame is drawn.
SdlRenderer::Cached* SdlRenderer::TextureFor(const DrawItem& item) {
  const SpriteDef& def = SpriteAtlas::Get(item.sprite);
  Key key{item.sprite, 0, 0, 0, 0};
  if (def.shape == SpriteShape::Glyph) {
    key.param = static_cast<int>(std::lround(item.param));
  } else if (def.shape == SpriteShape::Picture) {
    // A new picture under the same name is not the cached one.
    key.w = Whole(item.rect.w);
    key.h = Whole(item.rect.h);
    key.param = static_cast<int>(def.version);
  } else {
    key.w = Whole(item.rect.w);
    key.h = Whole(item.rect.h);
    // Quarter steps let nearly equal params share a picture: 6.05 and 6.1 give 24.2 and 24.4, both
    // 24.
    key.param = static_cast<int>(std::lround(item.param * 4.f));
  }
  const Color& c = item.color;
  key.tint = static_cast<uint32_t>(Byte(c.a)) << 24 | static_cast<uint32_t>(Byte(c.r)) << 16 |
             static_cast<uint32_t>(Byte(c.g)) << 8 | Byte(c.b);
  auto it = textures_.find(key);
  if (it == textures_.end()) {
    Cached cached;
    if (SDL_Surface* base = BaseFor(item, key)) {
      // The tint is multiplied into the pixels once: blits with colour or alpha modulation
      // take the software renderer's slow path.
      SDL_Surface* tinted = SDL_ConvertSurfaceFormat(base, SDL_PIXELFORMAT_ARGB8888, 0);
      if (tinted) {
        const uint32_t tr = (key.tint >> 16) & 0xFF, tg = (key.tint >> 8) & 0xFF,
                       tb = key.tint & 0xFF, ta = key.tint >> 24;
        SDL_LockSurface(tinted);
        if (key.tint != 0xFFFFFFFFu) {
          for (int y = 0; y < tinted->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(tinted->pixels) +
                                                    y * tinted->pitch);
            for (int x = 0; x < tinted->w; ++x) {
              const uint32_t p = row[x];
              // Adding 127 before dividing by 255 rounds to nearest and keeps full values full:
              // 255 × 255 gives 255, and 255 × 128 gives 128.
              const uint32_t a = ((p >> 24) * ta + 127) / 255;
              const uint32_t r = (((p >> 16) & 0xFF) * tr + 127) / 255;
              const uint32_t g = (((p >> 8) & 0xFF) * tg + 127) / 255;
              const uint32_t b = ((p & 0xFF) * tb + 127) / 255;
              row[x] = a << 24 | r << 16 | g << 8 | b;
            }
          }
        }
        cached.width = tinted->w;
        cached.height = tinted->h;
        // The in-memory path blends rows itself, so it keeps packed pixels and two spans per row:
        // ink, from the first to the last pixel that shows, and opaque, the longest run of full
        // alpha.
        if (surface_) {
          cached.pixels.resize(static_cast<size_t>(tinted->w) * static_cast<size_t>(tinted->h));
          cached.rows.resize(static_cast<size_t>(tinted->h));
          for (int y = 0; y < tinted->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(tinted->pixels) + y * tinted->pitch);
            uint32_t* out = cached.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(tinted->w);
            std::copy(row, row + tinted->w, out);
            RowSpans& spans = cached.rows[static_cast<size_t>(y)];
            int run = -1;
            // The step past the row's end has alpha 0 and closes an open run. Alphas 0, 128, 255,
            // 255, 0, 255 give ink 1 to 6 and opaque 2 to 4, ends excluded.
            for (int x = 0; x <= tinted->w; ++x) {
              const uint32_t a = x < tinted->w ? row[x] >> 24 : 0;
              if (a != 0) {
                if (spans.ink.end == 0) spans.ink.begin = x;
                spans.ink.end = x + 1;
              }
              if (a == 0xFF && run < 0) run = x;
              if (a != 0xFF && run >= 0) {
                if (x - run > spans.opaque.end - spans.opaque.begin) spans.opaque = {run, x};
                run = -1;
              }
            }
          }
        }
        SDL_UnlockSurface(tinted);
        // The window path gets a texture instead, plus the band of opaque rows that CopyInBands
        // copies unblended and PrepareItem reports as cover.
        if (!surface_) {
          cached.texture = SDL_CreateTextureFromSurface(renderer_, tinted);
          if (cached.texture) SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
          OpaqueBand(tinted, cached.bandBegin, cached.bandEnd);
        }
        SDL_FreeSurface(tinted);
      }
    }
    // Stored even when empty, so a picture that failed is answered with null from the cache
    // instead of being built again.
    it = textures_.emplace(key, std::move(cached)).first;
  }
  it->second.lastUsed = frame_;
  Cached& found = it->second;
  return found.texture || !found.pixels.empty() ? &found : nullptr;
}

// Ages are counted in frames: 90 make a second and a half at 60 a second. Entries used this frame
// stay whatever the count. Textures and surfaces are freed by hand before their entry goes.
void SdlRenderer::Evict() {
  // Pictures unused for a second and a half go once there are many (a window that grew
  // through a dozen sizes while it opened).
  if (textures_.size() >= 768) {
    std::erase_if(textures_, [this](auto& entry) {
      if (frame_ - entry.second.lastUsed <= 90) return false;
      if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
      return true;
    });
  }
  if (bases_.size() >= 512) {
    std::erase_if(bases_, [this](auto& entry) {
      if (frame_ - entry.second.lastUsed <= 90) return false;
      SDL_FreeSurface(entry.second.surface);
      return true;
    });
  }
}

// Works out an item's clip, source and destination, and the opaque rectangle with which it can
// hide others in the window path. False means nothing to draw. p is reset first because prepared_
// is reused between frames and an old draw flag would survive.
bool SdlRenderer::PrepareItem(const DrawList& list, const DrawItem& item,
                              const SDL_Rect& viewport, Prepared& p, SDL_Rect& opaque) {
  p = Prepared{};
  p.clip = viewport;
  opaque = {0, 0, 0, 0};
  if (item.clip >= 0 && static_cast<size_t>(item.clip) < list.clips.size()) {
    const SDL_Rect inner = ToRect(list.clips[static_cast<size_t>(item.clip)]);
    if (!SDL_IntersectRect(&viewport, &inner, &p.clip)) return false;
  }
  const Color& c = item.color;
  // Opaque plain rectangles are filled; see-through ones (faders) blend faster as pictures.
  if (item.sprite == SpriteAtlas::kWhite && item.rotation == 0.f && c.a >= 1.f) {
    p.fill = true;
    p.dst = ToRect(item.rect);
    opaque = p.dst;
    return true;
  }
  p.texture = TextureFor(item);
  if (!p.texture) return false;
  const Cached& t = *p.texture;
  p.src = {0, 0, t.width, t.height};
  const SpriteDef& def = SpriteAtlas::Get(item.sprite);
  // The inset is a share of the picture cut from each side: 40 pixels wide with 0.1 loses 4 left
  // and right and keeps 32.
  if (def.shape == SpriteShape::Glyph && def.inset > 0.f) {
    const int ix = static_cast<int>(std::lround(static_cast<float>(t.width) * def.inset));
    const int iy = static_cast<int>(std::lround(static_cast<float>(t.height) * def.inset));
    p.src = {ix, iy, std::max(1, t.width - 2 * ix), std::max(1, t.height - 2 * iy)};
  }
  // Whole pixels, the picture's own size, centred where the item wants it.
  const float cx = item.rect.x + item.rect.w * 0.5f;
  // The corner is rounded, not the size, so the copy stays unscaled: a 20 pixel picture centred on
  // 20.2 starts at 10.2 and lands on 10.
  const float cy = item.rect.y + item.rect.h * 0.5f;
  p.dst = {static_cast<int>(std::lround(cx - static_cast<float>(p.src.w) * 0.5f)),
           static_cast<int>(std::lround(cy - static_cast<float>(p.src.h) * 0.5f)), p.src.w,
           p.src.h};
  // Moves the band from picture rows to screen rows, less what the inset cut. It spans the full
  // width, so a horizontal flip leaves it true; a rotation does not, and then no cover is
  // reported.
  const int begin = std::max(t.bandBegin, p.src.y);
  const int end = std::min(t.bandEnd, p.src.y + p.src.h);
  if (item.rotation == 0.f && end > begin) {
    opaque = {p.dst.x, p.dst.y + begin - p.src.y, p.dst.w, end - begin};
  }
  return true;
}

// The frame counter goes up first because the caches stamp their entries with it. Evict comes
// last, once drawing is done with the pointers into textures_.
void SdlRenderer::Render(const DrawList& list) {
  ++frame_;
  const SDL_Rect viewport = ToRect(list.viewport);
  if (surface_) {
    RenderToSurface(list, viewport);
  } else {
    RenderToWindow(list, viewport);
  }
  Evict();
}

void SdlRenderer::RenderToWindow(const DrawList& list, const SDL_Rect& viewport) {
  // The clear colour covers the whole output and the background just the viewport, which leaves
  // bars in the clear colour around it. Blending comes back on for the items.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const Color& clear = list.clearColor;
  SDL_SetRenderDrawColor(renderer_, Byte(clear.r), Byte(clear.g), Byte(clear.b), 255);
  SDL_RenderClear(renderer_);
  const Color& bg = list.backgroundColor;
  SDL_SetRenderDrawColor(renderer_, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_RenderFillRect(renderer_, &viewport);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  // Back to front it would be; walked front to back first, so that what an opaque picture
  // drawn later hides entirely (the field under a window) is not drawn at all.
  std::vector<Prepared>& prepared = prepared_;
  prepared.resize(list.items.size());
  std::vector<SDL_Rect>& occluders = occluders_;
  occluders.clear();
  const bool lens = !list.imagePasses.empty();
  for (size_t n = list.items.size(); n-- > 0;) {
    // The passes read the world's own pixels: what the canvases cover is still drawn.
    if (lens && n + 1 == list.worldItems) occluders.clear();
    Prepared& p = prepared[n];
    SDL_Rect opaque;
    if (!PrepareItem(list, list.items[n], viewport, p, opaque)) continue;
    SDL_Rect touched;
    if (!SDL_IntersectRect(&p.dst, &p.clip, &touched)) continue;
    // An item is hidden when a single occluder contains its visible part. Two that cover it only
    // together do not count; it is then drawn and painted over.
    bool hidden = false;
    for (const SDL_Rect& o : occluders) {
      if (touched.x >= o.x && touched.y >= o.y && touched.x + touched.w <= o.x + o.w &&
          touched.y + touched.h <= o.y + o.h) {
        hidden = true;
        break;
      }
    }
    if (hidden) continue;
    p.draw = true;
    SDL_Rect cover;
    // Added after the item's own test, or it would hide itself. Covers under 4096 pixels, such as
    // 60 × 60, are left out, which shortens the scan above.
    if (opaque.w * opaque.h >= 4096 && SDL_IntersectRect(&opaque, &p.clip, &cover)) {
      occluders.push_back(cover);
    }
  }

  const SDL_Rect* currentClip = nullptr;
  for (size_t n = 0; n < list.items.size(); ++n) {
    // The world ends here, so the passes and the grading change its pixels before the first canvas
    // item is drawn. Both drop SDL's clip rectangle, so the remembered one is forgotten and set
    // afresh.
    if (n == list.worldItems && (lens || list.worldGrading)) {
      if (lens) RunImagePasses(list);
      if (list.worldGrading) GradeViewport(viewport, *list.worldGrading);
      currentClip = nullptr;
    }
    const Prepared& p = prepared[n];
    if (!p.draw) continue;
    const DrawItem& item = list.items[n];
    if (!currentClip || !SDL_RectEquals(currentClip, &p.clip)) {
      currentClip = &p.clip;
      SDL_RenderSetClipRect(renderer_, &p.clip);
    }
    if (p.fill) {
      const Color& c = item.color;
      SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
      SDL_RenderFillRect(renderer_, &p.dst);
    } else if (item.rotation == 0.f && !item.flipX) {
      CopyInBands(*p.texture, p.src, p.dst);
    } else {
      SDL_RenderCopyEx(renderer_, p.texture->texture, &p.src, &p.dst, item.rotation, nullptr,
                       item.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
  }
  // Without canvas items the loop ends before n reaches worldItems, so the two steps run here
  // instead, in the same order.
  if (lens && list.worldItems >= list.items.size()) RunImagePasses(list);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (list.worldItems >= list.items.size() && list.worldGrading) GradeViewport(viewport, *list.worldGrading);
  SDL_RenderPresent(renderer_);
}

// Writes rows straight into the surface's memory. A walk from front to back records in segments_
// what stays visible of an item; the background then fills what is open, and a second walk draws
// the segments back to front. SDL draws turned pictures, passes and grading into the same memory,
// hence the flushes before more rows are written.
void SdlRenderer::RenderToSurface(const DrawList& list, const SDL_Rect& viewport) {
  const int width = surface_->w;
  const int height = surface_->h;
  auto* pixels = static_cast<uint32_t*>(surface_->pixels);
  const auto pitch = static_cast<size_t>(surface_->pitch / 4);
  const auto word = [](const Color& c, float alpha) {
    return static_cast<uint32_t>(Byte(alpha)) << 24 | static_cast<uint32_t>(Byte(c.r)) << 16 |
           static_cast<uint32_t>(Byte(c.g)) << 8 | Byte(c.b);
  };
  const SDL_Rect target{0, 0, width, height};

  // Walked front to back first: each item keeps the spans of its rows that nothing drawn
  // later covers opaquely, then adds its own opaque span of each row to the cover.
  std::vector<Prepared>& prepared = prepared_;
  prepared.resize(list.items.size());
  segments_.clear();
  cover_.Reset(height);
  const bool lens = !list.imagePasses.empty();
  for (size_t n = list.items.size(); n-- > 0;) {
    // The passes read the world's own pixels: what the canvases cover is still drawn.
    if (lens && n + 1 == list.worldItems) cover_.Reset(height);
    const DrawItem& item = list.items[n];
    Prepared& p = prepared[n];
    SDL_Rect opaque;
    if (!PrepareItem(list, item, viewport, p, opaque)) continue;
    const bool turned = !p.fill && (item.rotation != 0.f || item.flipX);
    SDL_Rect reach = p.dst;
    if (turned && item.rotation != 0.f) {
      // A turned picture reaches out to the box around it.
      const double r = static_cast<double>(item.rotation) * 3.14159265358979323846 / 180.0;
      const double w = p.dst.w, h = p.dst.h;
      const double bw = std::abs(w * std::cos(r)) + std::abs(h * std::sin(r));
      const double bh = std::abs(w * std::sin(r)) + std::abs(h * std::cos(r));
      // A 100 × 20 picture turned by 90 degrees needs a box of 20 × 100: 80 taller, so 40 more on
      // a side, plus 1 for rounding. The larger growth serves both directions.
      const int grow = static_cast<int>(std::ceil(std::max(bw - w, bh - h) * 0.5)) + 1;
      reach = {p.dst.x - grow, p.dst.y - grow, p.dst.w + 2 * grow, p.dst.h + 2 * grow};
    }
    SDL_Rect clipped;
    SDL_Rect touched;
    // Cut to the surface as well as the clip, since segments become direct writes into its memory.
    if (!SDL_IntersectRect(&reach, &p.clip, &clipped) ||
        !SDL_IntersectRect(&clipped, &target, &touched)) {
      continue;
    }
    p.segBegin = segments_.size();
    const int left = touched.x;
    const int right = touched.x + touched.w;
    for (int y = touched.y; y < touched.y + touched.h; ++y) {
      int begin = left;
      int end = right;
      const RowSpans* spans = nullptr;
      if (!p.fill && !turned) {
        // Picture and destination have the same height, so the row stays in range. shift does the
        // same for columns: with dst.x 100 and src.x 4 it is 96, and picture column 4 lands on
        // 100.
        spans = &p.texture->rows[static_cast<size_t>(y - p.dst.y + p.src.y)];
        const int shift = p.dst.x - p.src.x;
        begin = std::max(begin, spans->ink.begin + shift);
        end = std::min(end, spans->ink.end + shift);
        if (begin >= end) continue;
      }
      open_.clear();
      // Collects the gaps that items in front leave in this row, possibly several. Asked before
      // the item adds its own cover, or it would hide itself.
      cover_.Open(y, begin, end, open_);
      for (const Span& s : open_) segments_.push_back({y, s});
      // A turned picture has segments just to learn whether some of it shows; DrawTurned draws it
      // whole. It adds no cover, as its row spans no longer match the screen.
      if (turned) continue;
      if (spans) {
        const int shift = p.dst.x - p.src.x;
        // From here begin and end are the opaque run, cut to the visible part; a fill keeps its
        // whole row. Runs under 4 pixels are left out of the cover.
        begin = std::max(left, spans->opaque.begin + shift);
        end = std::min(right, spans->opaque.end + shift);
      }
      if (end - begin >= 4 && skipCovered_) cover_.Cover(y, begin, end);
    }
    p.segEnd = segments_.size();
    p.draw = p.segEnd > p.segBegin;
  }
  // Under everything: the camera's background where the world leaves it open, the clear
  // colour outside the viewport (nothing draws there).
  const uint32_t clear = word(list.clearColor, 1.f);
  const uint32_t bg = word(list.backgroundColor, 1.f);
  SDL_Rect area;
  if (!SDL_IntersectRect(&viewport, &target, &area)) area = {0, 0, 0, 0};
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
    if (y < area.y || y >= area.y + area.h) {
      FillSpan(row, width, clear);
      continue;
    }
    FillSpan(row, area.x, clear);
    FillSpan(row + area.x + area.w, width - area.x - area.w, clear);
    open_.clear();
    // Written before the items, as blending mixes with what lies beneath, and just in the gaps of
    // the cover. After a reset for lens passes the cover holds world items alone, so the
    // background also goes in under the canvases, where the passes read it.
    cover_.Open(y, area.x, area.x + area.w, open_);
    for (const Span& s : open_) FillSpan(row + s.begin, s.end - s.begin, bg);
  }

  for (size_t n = 0; n < list.items.size(); ++n) {
    if (n == list.worldItems && (lens || list.worldGrading)) {
      if (lens) RunImagePasses(list);
      if (list.worldGrading) GradeViewport(viewport, *list.worldGrading);
      // SDL queues its drawing, while the rows that follow are written directly and must land on
      // the finished picture.
      SDL_RenderFlush(renderer_);
    }
    const Prepared& p = prepared[n];
    if (!p.draw) continue;
    const DrawItem& item = list.items[n];
    if (p.fill) {
      const uint32_t color = word(item.color, 1.f);
      for (size_t s = p.segBegin; s < p.segEnd; ++s) {
        const RowSegment& g = segments_[s];
        FillSpan(pixels + static_cast<size_t>(g.row) * pitch + g.span.begin,
                 g.span.end - g.span.begin, color);
      }
      continue;
    }
    if (item.rotation != 0.f || item.flipX) {
      DrawTurned(item, p);
      continue;
    }
    const Cached& t = *p.texture;
    const int shift = p.dst.x - p.src.x;
    for (size_t s = p.segBegin; s < p.segEnd; ++s) {
      const RowSegment& g = segments_[s];
      const int sy = g.row - p.dst.y + p.src.y;
      const uint32_t* from = t.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(t.width);
      uint32_t* to = pixels + static_cast<size_t>(g.row) * pitch;
      // Blended on either side of the row's opaque run, copied inside it.
      const Span& o = t.rows[static_cast<size_t>(sy)].opaque;
      // Cuts the opaque run to the segment. A run of 2 to 8 with shift 96 covers 98 to 104; in a
      // segment of 100 to 110, columns 100 to 103 are copied and 104 to 109 blended. An empty run
      // blends the whole segment.
      const int ob = std::clamp(o.begin + shift, g.span.begin, g.span.end);
      const int oe = std::clamp(o.end + shift, ob, g.span.end);
      BlendSpan(to + g.span.begin, from + (g.span.begin - shift), ob - g.span.begin);
      std::copy(from + (ob - shift), from + (oe - shift), to + ob);
      BlendSpan(to + oe, from + (oe - shift), g.span.end - oe);
    }
  }
  if (lens && list.worldItems >= list.items.size()) RunImagePasses(list);
  if (list.worldItems >= list.items.size() && list.worldGrading) GradeViewport(viewport, *list.worldGrading);
  SDL_RenderFlush(renderer_);
}

// Turning is left to SDL, which needs a texture: the first use makes one and keeps it in the cache
// entry, where Evict or the destructor frees it. The angle is in degrees about the middle of dst,
// as no centre is given.
void SdlRenderer::DrawTurned(const DrawItem& item, const Prepared& p) {
  Cached& t = *p.texture;
  if (!t.texture) {
    t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  t.width, t.height);
    if (!t.texture) {
      Log::Error(std::string("SdlRenderer: no texture for a turned picture: ") + SDL_GetError());
      return;
    }
    SDL_UpdateTexture(t.texture, nullptr, t.pixels.data(), t.width * 4);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderSetClipRect(renderer_, &p.clip);
  SDL_RenderCopyEx(renderer_, t.texture, &p.src, &p.dst, item.rotation, nullptr,
                   item.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // What the renderer queued is in the picture before the next span is drawn over it.
  SDL_RenderFlush(renderer_);
}

void SdlRenderer::GradeViewport(const SDL_Rect& viewport, const GradingTable& grading) {
  // Read back, graded and put back: a few milliseconds a frame, and only while a scene grades.
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (viewport.w <= 0 || viewport.h <= 0) return;
  // The texture is kept while the viewport keeps its size. A failed creation leaves it null, so
  // the next graded frame tries again.
  if (!gradeTexture_ || gradeWidth_ != viewport.w || gradeHeight_ != viewport.h) {
    if (gradeTexture_) SDL_DestroyTexture(gradeTexture_);
    gradeTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, viewport.w,
                                      viewport.h);
    gradeWidth_ = viewport.w;
    gradeHeight_ = viewport.h;
    if (!gradeTexture_) {
      Log::Error(std::string("SdlRenderer: no texture for grading: ") + SDL_GetError());
      return;
    }
    SDL_SetTextureBlendMode(gradeTexture_, SDL_BLENDMODE_NONE);
  }
  gradePixels_.resize(static_cast<size_t>(viewport.w) * static_cast<size_t>(viewport.h) * 4);
  if (SDL_RenderReadPixels(renderer_, &viewport, SDL_PIXELFORMAT_RGBA32, gradePixels_.data(), viewport.w * 4) != 0) {
    return;
  }
  grading.Apply(gradePixels_);
  SDL_UpdateTexture(gradeTexture_, nullptr, gradePixels_.data(), viewport.w * 4);
  SDL_RenderCopy(renderer_, gradeTexture_, nullptr, &viewport);
}

// A region is read, changed and drawn back before the next is read, so overlapping lenses build on
// each other. Regions are relative to the viewport, hence the offset. A failed read or texture
// ends the passes, and the rest of the frame is still drawn.
void SdlRenderer::RunImagePasses(const DrawList& list) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Rect viewport = ToRect(list.viewport);
  for (const ImagePass& pass : list.imagePasses) {
    for (const LensRect& region : LensRegions(pass, viewport.w, viewport.h)) {
      const SDL_Rect area{viewport.x + region.x, viewport.y + region.y, region.w, region.h};
      lensPixels_.resize(static_cast<size_t>(region.w) * static_cast<size_t>(region.h) * 4);
      if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, lensPixels_.data(), region.w * 4) != 0) {
        Log::Error(std::string("SdlRenderer: cannot read the picture for a lens: ") + SDL_GetError());
        return;
      }
      ApplyLensPass(pass, region, viewport.w, viewport.h, lensPixels_);
      // Grows in both directions and does not shrink, so smaller regions reuse it: 200 × 50
      // followed by 100 × 80 makes 200 × 80.
      if (!lensTexture_ || lensWidth_ < region.w || lensHeight_ < region.h) {
        if (lensTexture_) SDL_DestroyTexture(lensTexture_);
        lensWidth_ = std::max(lensWidth_, region.w);
        lensHeight_ = std::max(lensHeight_, region.h);
        lensTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                         lensWidth_, lensHeight_);
        if (!lensTexture_) {
          Log::Error(std::string("SdlRenderer: no lens texture: ") + SDL_GetError());
          return;
        }
        SDL_SetTextureBlendMode(lensTexture_, SDL_BLENDMODE_NONE);
      }
      // Just the corner holding this region is uploaded and drawn; the rest may keep pixels of an
      // earlier, larger one.
      const SDL_Rect src{0, 0, region.w, region.h};
      SDL_UpdateTexture(lensTexture_, &src, lensPixels_.data(), region.w * 4);
      SDL_RenderCopy(renderer_, lensTexture_, &src, &area);
    }
  }
}

// Draws an unturned picture in up to three strips so that its opaque rows skip blending. dst must
// be the size of src, as PrepareItem makes it, because the strip heights serve both. With 100 rows
// and a band from 10 to 90 the strips are 10, 80 and 10 high.
void SdlRenderer::CopyInBands(const Cached& t, const SDL_Rect& src, const SDL_Rect& dst) {
  const int begin = std::max(t.bandBegin, src.y);
  const int end = std::min(t.bandEnd, src.y + src.h);
  if (end - begin < 4) {
    SDL_RenderCopy(renderer_, t.texture, &src, &dst);
    return;
  }
  // Above the band and below it blended, the band itself copied.
  const int top = begin - src.y;
  const int band = end - begin;
  const int bottom = src.h - top - band;
  if (top > 0) {
    const SDL_Rect s{src.x, src.y, src.w, top};
    const SDL_Rect d{dst.x, dst.y, dst.w, top};
    SDL_RenderCopy(renderer_, t.texture, &s, &d);
  }
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
  const SDL_Rect s{src.x, begin, src.w, band};
  const SDL_Rect d{dst.x, dst.y + top, dst.w, band};
  SDL_RenderCopy(renderer_, t.texture, &s, &d);
  // The texture is shared through the cache, so blending is restored: the bottom strip and later
  // draws count on it.
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  if (bottom > 0) {
    const SDL_Rect sb{src.x, end, src.w, bottom};
    const SDL_Rect db{dst.x, dst.y + top + band, dst.w, bottom};
    SDL_RenderCopy(renderer_, t.texture, &sb, &db);
  }
}

bool SdlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  OutputSize(width, height);
  rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) !=
      0) {
    Log::Error(std::string("SdlRenderer: cannot read the frame: ") + SDL_GetError());
    return false;
  }
  return true;
}

bool SdlRenderer::SavePng(const std::string& path) const {
  std::string missing;
  const ImageApi* image = LoadImageApi(&missing);
  if (!image) {
    Log::Error("SdlRenderer: cannot write " + path + ": " + missing);
    return false;
  }
  std::vector<uint8_t> rgba;
  int w = 0;
  int h = 0;
  if (!ReadPixels(rgba, w, h)) return false;
  // The surface borrows rgba's memory, so the vector has to outlive it.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    Log::Error(std::string("SdlRenderer: ") + SDL_GetError());
    return false;
  }
  const bool ok = image->SavePNG(s, path.c_str()) == 0;
  if (!ok) Log::Error("SdlRenderer: cannot write " + path + ": " + IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

// ---- window ----

// Key codes pass through as SDL's, so the engine's named keys must be the same.
static_assert(SDLK_BACKSPACE == Input::kBackspace && SDLK_RETURN == Input::kReturn);

// Video, window and renderer each need the one before. Once window_ is set, returning null is
// enough to clean up, because the destructor destroys the window and releases video.
std::unique_ptr<GameWindow> GameWindow::Open(const std::string& title, int width, int height,
                                             bool verticalSync) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error(std::string("GameWindow: no video: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    Log::Error(std::string("GameWindow: no window: ") + SDL_GetError());
    // Without a window_ the destructor does not release video, so it is done here. SDL counts the
    // starts and needs one quit for each.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  w->renderer_ = SdlRenderer::ForWindow(w->window_, verticalSync);
  if (!w->renderer_) return nullptr;
  w->clipboard_ = std::make_unique<SdlClipboard>();
  // The former clipboard is kept so that the destructor can put it back.
  w->previousClipboard_ = IClipboard::SetCurrent(w->clipboard_.get());
  // SDL composes text from the start on desktops; it should only while a field takes it.
  SDL_StopTextInput();
  return w;
}

// Returns an empty string when a window can be shown, otherwise the reason. Video is started for
// the question and released again; SDL counts users, so a window already open keeps its own.
std::string GameWindow::NoDisplayReason() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
  std::string why;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (name == "dummy" || name == "offscreen") {
    why = "no display: SDL's video driver \"" + name + "\" shows no window";
  } else if (SDL_GetNumVideoDisplays() < 1) {
    why = std::string("no display: ") + SDL_GetError();
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return why;
}

// The clipboard is handed back while ours still exists, then the renderer goes before its window
// and the window before video.
GameWindow::~GameWindow() {
  if (clipboard_) IClipboard::SetCurrent(previousClipboard_);
  renderer_.reset();
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

// Turns window coordinates into game-area pixels with the origin at the bottom left. They differ
// in scale on high-density displays: a 540 × 960 window with 1080 × 1920 output takes (270, 240)
// to (540, 480), and a viewport filling the output then gives (540, 1440).
Vector2 GameWindow::ToScreen(float windowX, float windowY) const {
  int ww = 1;
  int wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  int ow = ww;
  int oh = wh;
  renderer_->OutputSize(ow, oh);
  const float px = windowX * static_cast<float>(ow) / static_cast<float>(std::max(1, ww));
  const float py = windowY * static_cast<float>(oh) / static_cast<float>(std::max(1, wh));
  const PixelRect v = Letterbox(ow, oh);
  return {px - v.x, v.h - (py - v.y)};
}

void GameWindow::WaitForNextFrame(const ITimeSource& clock, int framesPerSecond) {
  const double frame = 1.0 / static_cast<double>(std::max(1, framesPerSecond));
  const double now = clock.Seconds();
  // A negative start, as WaitForEvents leaves it, means there is no frame to measure from. At 60
  // frames a second with 5 ms used, 11.67 ms are left and the delay is cut to 11.
  if (frameStart_ >= 0.0) {
    const double left = frameStart_ + frame - now;
    if (left > 0.0) SDL_Delay(static_cast<Uint32>(left * 1000.0));
  }
  // Read again after the delay, so the next frame is measured from its real start and a late frame
  // is not made up for by shorter ones.
  frameStart_ = clock.Seconds();
}

bool GameWindow::Focused() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool GameWindow::Hidden() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void GameWindow::WaitForEvents(int ms) {
  // Given no event to fill, SDL leaves the one that ended the wait in the queue, where PumpEvents
  // finds it.
  SDL_WaitEventTimeout(nullptr, ms);
  // The time spent waiting is no frame of the game.
  frameStart_ = -1.0;
}

// Empties SDL's queue into input and returns false once a quit was seen, though events after it
// are still delivered. Text input is first switched to what the game wants, and just when that
// differs.
bool GameWindow::PumpEvents(InputState& input) {
  const bool textWanted = input.TextInputWanted();
  if (textWanted != (SDL_IsTextInputActive() == SDL_TRUE)) {
    if (textWanted) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_TEXTINPUT:
        if (textWanted) input.TypeText(e.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL can also report touches as mouse events, marked SDL_TOUCH_MOUSEID. The finger cases
        // handle touches, so taking these too would count one twice.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown_ = true;
          input.PointerDown(
              0, ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_MOUSEMOTION:
        if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
          input.PointerMove(
              0, ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ &&
            e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown_ = false;
          input.PointerUp(0,
                          ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions run from 0 to 1 across the window; multiplied by its size they become
        // the window coordinates ToScreen expects.
        int ww = 1;
        int wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        const Vector2 p =
            ToScreen(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
        // Pointer 0 is the mouse, so fingers start at 1; the mask keeps SDL's wide id within 1 to
        // 65536.
        const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xFFFF);
        if (e.type == SDL_FINGERDOWN) input.PointerDown(id, p);
        if (e.type == SDL_FINGERMOTION) input.PointerMove(id, p);
        if (e.type == SDL_FINGERUP) input.PointerUp(id, p);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Keycode k = e.key.keysym.sym;
        // A held Backspace keeps deleting while typing; other keys count once.
        if (e.key.repeat && !(textWanted && k == SDLK_BACKSPACE)) break;
        // Escape and the Android back key are the game's back key.
        const int code = k == SDLK_ESCAPE || k == SDLK_AC_BACK ? Input::kEscape
                         : k == SDLK_KP_ENTER                  ? Input::kReturn
                                                               : static_cast<int>(k);
        if (e.type == SDL_KEYDOWN) {
          input.KeyDown(code);
        } else {
          input.KeyUp(code);
        }
        break;
      }
      default:
        break;
    }
  }
  return open;
}

}  // namespace tc::platform
