#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Clipboard.h"

namespace tc::platform {

// The system clipboard through SDL; it needs SDL's video started (the game window does that).
class SdlClipboard : public IClipboard {
 public:
  void SetText(std::string_view text) override;
  std::string GetText() const override;
};

}  // namespace tc::platform
