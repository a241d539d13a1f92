#include "ui/FormattedText.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"

namespace tc {

void FormattedText::Serialize(platform::Archive& a) { a.Field("format", format); }

void FormattedText::UpdateArgs(const std::vector<FormatArg>& args) {
  auto* text = GetComponent<platform::Text>();
  if (!text) {
    platform::Log::Warning("FormattedText: no text on " + GetGameObject().Name());
    return;
  }
  text->SetText(FormatSpan(format, args));
}

}  // namespace tc
