/*
 * Fills a table of SDL_image functions through the shared library loader, which is given BindImage
 * to do the binding and a text for when it fails.
 */
#include "platform/present/ImageApi.h"

namespace tc::platform {

namespace {

void BindImage(SharedLibrary& library, ImageApi& api) {
  TC_LIBRARY_BINDS(TC_IMAGE_FUNCTIONS, library, api);
}

}  // namespace

const ImageApi* LoadImageApi(std::string* error, const std::string& soname) {
  return LoadLibraryApi<ImageApi>(soname, "pictures are neither read nor written", &BindImage,
                                  error);
}

}  // namespace tc::platform
