#include "runtime/StringUtils.h"

namespace tc {

namespace {

// The identifier rules were written as anchored patterns whose end anchor also matches before
// one final line feed, so a single trailing line feed is accepted.
bool Validate(std::string_view text, bool digits) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty() || text.front() == '_' || text.back() == '_') return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || c == '_' || (digits && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool StringUtils::ValidateTextId(std::string_view textId) { return Validate(textId, true); }

bool StringUtils::ValidateLocalizationFileName(std::string_view fileName) {
  return Validate(fileName, false);
}

}  // namespace tc
