#pragma once

#include <SDL_image.h>

#include <string>

#include "platform/engine/SharedLibrary.h"

namespace tc::platform {

inline constexpr char kImageSoname[] = "libSDL2_image-2.0.so.0";

// The SDL_image functions the game calls, loaded on first use: only avatars and screenshots
// need them, and the library brings a dozen codecs with it that no start-up should load.
#define TC_IMAGE_FUNCTIONS(X)                                                            \
  X(IMG_, Init) X(IMG_, Quit) X(IMG_, LoadPNG_RW) X(IMG_, LoadJPG_RW) X(IMG_, LoadBMP_RW) \
  X(IMG_, LoadGIF_RW) X(IMG_, SavePNG)

struct ImageApi {
  TC_LIBRARY_FIELDS(TC_IMAGE_FUNCTIONS)
};

// SDL_image from `soname`, opened once per process, from any thread. Null, with `error` saying
// why, when it cannot be used (logged once).
const ImageApi* LoadImageApi(std::string* error = nullptr,
                             const std::string& soname = kImageSoname);

}  // namespace tc::platform
