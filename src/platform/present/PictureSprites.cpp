#include "platform/present/PictureSprites.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace tc::platform {

std::optional<DecodedPicture> DecodePicture(std::string_view bytes, int maxSide, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<DecodedPicture> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("empty body");
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("body too large");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return fail(std::string("not a picture: ") + IMG_GetError());
  if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > maxSide || loaded->h > maxSide) {
    const std::string size = std::to_string(loaded->w) + " x " + std::to_string(loaded->h);
    SDL_FreeSurface(loaded);
    return fail("picture of " + size + " pixels is over " + std::to_string(maxSide));
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(SDL_GetError());
  auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(pixels->data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  DecodedPicture out{std::move(pixels), rgba->w, rgba->h};
  SDL_FreeSurface(rgba);
  return out;
}

namespace {
uint32_t NextVersion() {
  // Apart from the world captures' counter; the renderer keys on (sprite id, version).
  static uint32_t version = 0x80000000u;
  return ++version;
}
}  // namespace

SpriteId DefinePictureSprite(const std::string& name, const DecodedPicture& picture) {
  SpriteDef def;
  def.name = name;
  def.shape = SpriteShape::Picture;
  def.pixels = picture.rgba;
  def.pixelsWidth = picture.width;
  def.pixelsHeight = picture.height;
  def.version = NextVersion();
  return SpriteAtlas::Define(std::move(def));
}

void FreePictureSprite(const std::string& name) {
  SpriteId id = 0;
  if (!SpriteAtlas::TryFind(name, id) || SpriteAtlas::Get(id).shape != SpriteShape::Picture) return;
  SpriteDef def;
  def.name = name;
  def.shape = SpriteShape::Picture;
  def.version = NextVersion();
  SpriteAtlas::Define(std::move(def));
}

}  // namespace tc::platform
