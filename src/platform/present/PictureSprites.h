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

// Decodes PNG, JPEG, BMP or GIF bytes. Null, with the reason, when they are not a picture or
// either side exceeds `maxSide`.
std::optional<DecodedPicture> DecodePicture(std::string_view bytes, int maxSide, std::string* error);

// A sprite named `name` showing the whole picture (pivot at its top-left corner); a later
// call with the same name replaces it.
SpriteId DefinePictureSprite(const std::string& name, const DecodedPicture& picture);
// Frees the pixels of a sprite made by DefinePictureSprite; the name then draws nothing.
void FreePictureSprite(const std::string& name);

}  // namespace tc::platform
