/*
 * Fills a function table for SDL_ttf and another for fontconfig through one shared loader
 * template, each call giving it the library's soname, the words for what is lost without it and
 * the binder that fills the table.
 */
#include "platform/present/FontApi.h"

namespace tc::platform {

namespace {

void BindTtf(SharedLibrary& library, TtfApi& api) { TC_LIBRARY_BINDS(TC_TTF_FUNCTIONS, library, api); }

void BindFontconfig(SharedLibrary& library, FontconfigApi& api) {
  TC_LIBRARY_BINDS(TC_FONTCONFIG_FUNCTIONS, library, api);
}

}  // namespace

const TtfApi* LoadTtfApi(std::string* error, const std::string& soname) {
  return LoadLibraryApi<TtfApi>(soname, "texts are not drawn", &BindTtf, error);
}

const FontconfigApi* LoadFontconfigApi(std::string* error, const std::string& soname) {
  return LoadLibraryApi<FontconfigApi>(soname, "fonts are looked for only at their usual places",
                                       &BindFontconfig, error);
}

}  // namespace tc::platform
