#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/present/Sprites.h"

namespace tc::platform {

// Pixels decoded from an image file: straight RGBA rows, top row first.
struct DecodedPicture {
  std::shared_ptr<const std::vector<uint8_t>> rgba;
  int width = 0;
  int height = 0;
};

// The picture files a profile picture may be, told by their first bytes.
enum class PictureFormat : uint8_t { Png, Jpeg, Bmp, Gif };

// What a file says of itself before a pixel is decoded.
struct PictureHeader {
  PictureFormat format = PictureFormat::Png;
  int64_t width = 0;
  int64_t height = 0;
  int jpegScans = 0;  // the scans a JPEG decoder would run, each over the whole picture
};

// How much a picture from outside may cost to decode. The pixels take side × side × 4 bytes
// at the most; a JPEG's progressive scans each go over the whole picture once.
struct PictureLimits {
  int maxSide = 1024;
  size_t maxBytes = size_t{1} << 20;
  int maxJpegScans = 64;
};

// The format from the file's signature and the size from its header (the first image's of a
// GIF, its logical screen too). False, with the reason, for anything but a PNG, JPEG, BMP or
// GIF (an SVG, a text), and for a header cut short or that names no size.
bool ReadPictureHeader(std::string_view bytes, PictureHeader& out, std::string* error);

// Decodes PNG, JPEG, BMP or GIF bytes within `limits`: the header is read first and a file
// over the limits is refused before anything is decoded; only the decoder of the format the
// signature names is run. Null, with the reason, otherwise.
std::optional<DecodedPicture> DecodePicture(std::string_view bytes, const PictureLimits& limits,
                                            std::string* error);

// A sprite named `name` showing the whole picture (pivot at its top-left corner); a later
// call with the same name replaces it.
SpriteId DefinePictureSprite(const std::string& name, const DecodedPicture& picture);
// Frees the pixels of a sprite made by DefinePictureSprite; the name then draws nothing.
void FreePictureSprite(const std::string& name);

}  // namespace tc::platform
