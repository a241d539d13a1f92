#include "ui/FormattedText.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "runtime/TimerUtils.h"

namespace tc {

void FormattedText::Serialize(platform::Archive& a) { a.Field("format", format).Field("key", key); }

void FormattedText::UpdateArgs(const std::vector<FormatArg>& args) {
  auto* text = GetComponent<platform::Text>();
  if (!text) {
    platform::Log::Warning("FormattedText: no text on " + GetGameObject().Name());
    return;
  }
  // The installed text look-up is the localisation's; the format is the fallback.
  const std::string shown = key.empty() ? format : TimerUtils::Text(key, format);
  text->SetText(FormatSpan(shown, args));
}

}  // namespace tc
