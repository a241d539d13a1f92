/*
 * Turns the bytes of an outside picture into RGBA pixels, and those pixels into a named sprite.
 * DecodePicture checks the file's size, lets ReadPictureHeader find the format and the declared
 * dimensions, and compares these with the limits before an image library sees the bytes. The
 * surface it gets back is measured again, converted and copied into a buffer without row padding.
 * DefinePictureSprite and FreePictureSprite then put such pixels into the sprite atlas or take
 * them out, with a new version each time.
 */
#include "platform/present/PictureSprites.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/present/ImageApi.h"

namespace tc::platform {

namespace {

// The four readers check no bounds, so a caller first makes sure the bytes are there. The casts to
// uint8_t matter where char is signed: 0xFF would otherwise widen to -1 and spoil the sum.
uint32_t Be16(std::string_view b, size_t at) {
  return (uint32_t{static_cast<uint8_t>(b[at])} << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Be32(std::string_view b, size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }
uint32_t Le16(std::string_view b, size_t at) {
  return (uint32_t{static_cast<uint8_t>(b[at + 1])} << 8) | static_cast<uint8_t>(b[at]);
}
uint32_t Le32(std::string_view b, size_t at) { return (Le16(b, at + 2) << 16) | Le16(b, at); }

// Returns false so that a reader can set the reason and give up in one statement; a null `error`
// drops the reason.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool ReadPng(std::string_view b, PictureHeader& out, std::string* error) {
  // The first chunk is IHDR: length, type, width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return Fail(error, "a PNG without its header");
  // The signature takes 8 bytes, the chunk's length and type 4 each, so the width is at 16 and the
  // height at 20, which is why 24 bytes are required.
  out.width = Be32(b, 16);
  out.height = Be32(b, 20);
  return true;
}

// Walks the markers to the frame header; the entropy-coded data after each scan header is
// skipped to the next marker, so that the scans can be counted.
bool ReadJpeg(std::string_view b, PictureHeader& out, std::string* error) {
  // Past the two-byte start-of-image marker. The third signature byte, 0xFF, already belongs to
  // the first marker read here.
  size_t at = 2;
  bool sized = false;
  while (at + 4 <= b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return Fail(error, "a JPEG with a broken marker");
    uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    at += 2;
    if (marker == 0xD9) break;                                           // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    // The length counts its own two bytes but not the marker, so adding it to `at` lands on the
    // next marker.
    const size_t length = Be16(b, at);
    if (length < 2 || at + length > b.size()) {
      return Fail(error, "a JPEG segment runs past the file");
    }
    // 0xC0 to 0xCF are frame headers except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
    // (arithmetic coding conditioning).
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && !sized) {
      if (length < 8) return Fail(error, "a JPEG frame header cut short");
      // After the length come one byte of precision, then height before width: 00 11 08 04 00 03
      // 00 reads as 1024 high and 768 wide. The first frame header decides; the walk goes on only
      // to count scans.
      out.height = Be16(b, at + 3);
      out.width = Be16(b, at + 5);
      sized = true;
    }
    at += length;
    if (marker == 0xDA) {
      ++out.jpegScans;
      // Entropy-coded data: a marker is 0xFF followed by neither 0x00 nor a restart.
      while (at + 1 < b.size()) {
        // Inside the data a real 0xFF is written as FF 00, and restarts carry no length, so
        // neither ends the scan. On the break `at` stands on the marker, where the outer loop
        // resumes.
        const auto c = static_cast<uint8_t>(b[at]);
        const auto n = static_cast<uint8_t>(b[at + 1]);
        if (c == 0xFF && n != 0x00 && !(n >= 0xD0 && n <= 0xD7)) break;
        ++at;
      }
    }
  }
  if (!sized) return Fail(error, "a JPEG without a frame header");
  // A height of 0 would be given later by the data: no size is known before decoding.
  if (out.height == 0) return Fail(error, "a JPEG whose height comes only with its data");
  return true;
}

bool ReadBmp(std::string_view b, PictureHeader& out, std::string* error) {
  if (b.size() < 26) return Fail(error, "a BMP without its header");
  // The info header follows the 14-byte file header and starts with its own size. A size of 12 is
  // the old core header with 16-bit dimensions; from 40 up they are 32-bit and signed.
  const uint32_t info = Le32(b, 14);
  if (info == 12) {
    out.width = Le16(b, 18);
    out.height = Le16(b, 20);
    return true;
  }
  if (info < 40) return Fail(error, "a BMP with an unknown header");
  out.width = static_cast<int32_t>(Le32(b, 18));
  // Negative: stored top row first.
  const auto height = static_cast<int32_t>(Le32(b, 22));
  // Widened before the sign is turned, since the lowest int32_t has no positive counterpart in 32
  // bits.
  out.height = height < 0 ? -int64_t{height} : height;
  return true;
}

bool ReadGif(std::string_view b, PictureHeader& out, std::string* error) {
  if (b.size() < 13) return Fail(error, "a GIF without its screen descriptor");
  out.width = Le16(b, 6);
  out.height = Le16(b, 8);
  size_t at = 13;
  const auto flags = static_cast<uint8_t>(b[10]);
  // The low three bits give the table's size: 7 means 3 << 8 = 768 bytes, which is 256 colours of
  // three bytes.
  if (flags & 0x80) at += size_t{3} << ((flags & 7) + 1);  // global colour table
  // Extensions up to the first image, whose own size counts as well.
  while (at < b.size()) {
    const auto block = static_cast<uint8_t>(b[at]);
    if (block == 0x2C) {
      if (at + 10 > b.size()) return Fail(error, "a GIF image descriptor cut short");
      // The image may reach beyond the screen, so its offset counts too: a screen 100 wide with an
      // image 50 wide at 80 gives 130.
      out.width = std::max<int64_t>(out.width, int64_t{Le16(b, at + 1)} + Le16(b, at + 5));
      out.height = std::max<int64_t>(out.height, int64_t{Le16(b, at + 3)} + Le16(b, at + 7));
      return true;
    }
    if (block != 0x21 || at + 2 > b.size()) break;
    // Past the introducer and the label. Sub-blocks follow, each led by its length, up to a zero
    // byte that the last step skips.
    at += 2;
    while (at < b.size() && b[at] != 0) at += 1 + static_cast<uint8_t>(b[at]);
    ++at;
  }
  return Fail(error, "a GIF without an image");
}

}  // namespace

bool ReadPictureHeader(std::string_view b, PictureHeader& out, std::string* error) {
  out = PictureHeader{};
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    out.format = PictureFormat::Png;
    return ReadPng(b, out, error);
  }
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") {
    out.format = PictureFormat::Jpeg;
    return ReadJpeg(b, out, error);
  }
  if (b.size() >= 2 && b.substr(0, 2) == "BM") {
    out.format = PictureFormat::Bmp;
    return ReadBmp(b, out, error);
  }
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    out.format = PictureFormat::Gif;
    return ReadGif(b, out, error);
  }
  return Fail(error, "not a PNG, JPEG, BMP or GIF picture");
}

std::optional<DecodedPicture> DecodePicture(std::string_view bytes, const PictureLimits& limits,
                                            std::string* error) {
  auto fail = [&](std::string why) -> std::optional<DecodedPicture> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("empty body");
  if (bytes.size() > limits.maxBytes) {
    return fail("a file of " + std::to_string(bytes.size()) + " bytes");
  }
  PictureHeader header;
  std::string why;
  if (!ReadPictureHeader(bytes, header, &why)) return fail(why);
  // The sides are 64-bit in the header, so a negative BMP width or a large sum from a GIF arrives
  // here unwrapped and is refused.
  if (header.width <= 0 || header.height <= 0 || header.width > limits.maxSide ||
      header.height > limits.maxSide) {
    return fail("a picture declaring " + std::to_string(header.width) + " x " +
                std::to_string(header.height) + " pixels, over " + std::to_string(limits.maxSide));
  }
  if (header.jpegScans > limits.maxJpegScans) {
    return fail("a JPEG of " + std::to_string(header.jpegScans) + " scans, over " +
                std::to_string(limits.maxJpegScans));
  }
  std::string missing;
  const ImageApi* image = LoadImageApi(&missing);
  if (!image) return fail("no picture decoder: " + missing);
  // The stream only borrows `bytes`, which has to stay valid until the close below. The loaders
  // leave the stream open, so it is closed here whether or not they succeed.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  SDL_Surface* loaded = nullptr;
  switch (header.format) {
    case PictureFormat::Png:
      loaded = image->LoadPNG_RW(rw);
      break;
    case PictureFormat::Jpeg:
      loaded = image->LoadJPG_RW(rw);
      break;
    case PictureFormat::Bmp:
      loaded = image->LoadBMP_RW(rw);
      break;
    case PictureFormat::Gif:
      loaded = image->LoadGIF_RW(rw);
      break;
  }
  SDL_RWclose(rw);
  if (!loaded) return fail(std::string("not a picture: ") + IMG_GetError());
  // The decoder's own reading of the size must agree with the header's.
  if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > limits.maxSide ||
      loaded->h > limits.maxSide) {
    const std::string size = std::to_string(loaded->w) + " x " + std::to_string(loaded->h);
    SDL_FreeSurface(loaded);
    return fail("picture of " + size + " pixels is over " + std::to_string(limits.maxSide));
  }
  // RGBA32 means the bytes R, G, B, A in memory on either endianness, the order DecodedPicture
  // promises.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(SDL_GetError());
  auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row because the surface's pitch may be larger than width × 4, while the buffer
    // has no padding.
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
  // A name defined again needs a new version, or the renderer would take the new pixels for those
  // it already has under that key.
  def.version = NextVersion();
  return SpriteAtlas::Define(std::move(def));
}

void FreePictureSprite(const std::string& name) {
  SpriteId id = 0;
  // An unknown name is left undefined, and a sprite of another shape keeps its definition. What
  // remains is replaced by a picture without pixels, which drops the atlas's hold on them.
  if (!SpriteAtlas::TryFind(name, id) || SpriteAtlas::Get(id).shape != SpriteShape::Picture) return;
  SpriteDef def;
  def.name = name;
  def.shape = SpriteShape::Picture;
  def.version = NextVersion();
  SpriteAtlas::Define(std::move(def));
}

}  // namespace tc::platform
