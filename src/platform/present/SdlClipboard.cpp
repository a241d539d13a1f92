/*
 * Passes text to and from the system clipboard through SDL, logging a failed copy.
 */
#include "platform/present/SdlClipboard.h"

#include <SDL.h>

#include "platform/engine/Log.h"

namespace tc::platform {

void SdlClipboard::SetText(std::string_view text) {
  if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
    Log::Warning(std::string("SdlClipboard: nothing copied: ") + SDL_GetError());
  }
}

std::string SdlClipboard::GetText() const {
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string out(text);
  // SDL allocated the text, so SDL frees it once copied.
  SDL_free(text);
  return out;
}

}  // namespace tc::platform
