/*
 * Formats arguments into the text component on the same object and remembers them, so that a keyed
 * text can be written again when localisation arrives. The listener lives from OnEnable to
 * OnDisable.
 */
#include "ui/FormattedText.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/TimerUtils.h"

namespace tc {

void FormattedText::Serialize(platform::Archive& a) { a.Field("format", format).Field("key", key); }

void FormattedText::UpdateArgs(const std::vector<FormatArg>& args) {
  auto* text = GetComponent<platform::Text>();
  if (!text) {
    platform::Log::Warning("FormattedText: no text on " + GetGameObject().Name());
    return;
  }
  // Arguments are remembered only once a text component is found; written_ keeps a language change
  // from formatting a text that never had any.
  args_ = args;
  written_ = true;
  // The installed text look-up is the localisation's; the format is the fallback.
  const std::string shown = key.empty() ? format : TimerUtils::Text(key, format);
  text->SetText(FormatSpan(shown, args));
}

void FormattedText::OnEnable() {
  if (key.empty()) return;
  platform::Nimbrel::Instance().LocalizationCallbacks.OnLocalizationAvailable.Add(
      this,
      [this](const std::string&, bool) {
        // A copy is passed because UpdateArgs assigns its parameter to args_.
        if (written_) UpdateArgs(std::vector<FormatArg>(args_));
      },
      Life());
}

void FormattedText::OnDisable() {
  platform::Nimbrel::Instance().LocalizationCallbacks.OnLocalizationAvailable.Remove(this);
}

}  // namespace tc
