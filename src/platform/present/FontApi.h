#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/engine/SharedLibrary.h"

namespace tc::platform {

inline constexpr char kTtfSoname[] = "libSDL2_ttf-2.0.so.0";
inline constexpr char kFontconfigSoname[] = "libfontconfig.so.1";

// The SDL_ttf and fontconfig functions the fonts call, loaded on first use: a run that draws
// no text (`--version`, the bot) never maps them and the font engine they bring.
#define TC_TTF_FUNCTIONS(X)                                                                 \
  X(TTF_, WasInit) X(TTF_, Init) X(TTF_, Quit) X(TTF_, OpenFont) X(TTF_, CloseFont)         \
  X(TTF_, GlyphIsProvided32) X(TTF_, GlyphMetrics32) X(TTF_, FontAscent) X(TTF_, FontLineSkip) \
  X(TTF_, RenderGlyph32_Blended)
#define TC_FONTCONFIG_FUNCTIONS(X)                                                      \
  X(Fc, NameParse) X(Fc, ConfigSubstitute) X(Fc, DefaultSubstitute) X(Fc, FontMatch) \
  X(Fc, PatternGetString) X(Fc, PatternDestroy) X(Fc, Fini)

struct TtfApi {
  TC_LIBRARY_FIELDS(TC_TTF_FUNCTIONS)
};
struct FontconfigApi {
  TC_LIBRARY_FIELDS(TC_FONTCONFIG_FUNCTIONS)
};

// Each opened once per process, from any thread. Null, with `error` saying why, when it cannot
// be used (logged once).
const TtfApi* LoadTtfApi(std::string* error = nullptr, const std::string& soname = kTtfSoname);
const FontconfigApi* LoadFontconfigApi(std::string* error = nullptr,
                                       const std::string& soname = kFontconfigSoname);

}  // namespace tc::platform
