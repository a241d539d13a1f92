#include "runtime/EnumUtils.h"

namespace tc {

namespace {
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::string EnumUtils::IdToSentence(std::string_view id) {
  // A blank between a lower-case letter and the capital after it...
  std::string spaced;
  spaced.reserve(id.size() + 8);
  for (size_t i = 0; i < id.size(); ++i) {
    spaced += id[i];
    if (IsLower(id[i]) && i + 1 < id.size() && IsUpper(id[i + 1])) spaced += ' ';
  }
  // ...then "_" between a lower-case letter and a capital reads " - ". Matches never overlap:
  // each one ends on a capital and the next must start on a lower-case letter.
  std::string out;
  out.reserve(spaced.size() + 8);
  for (size_t i = 0; i < spaced.size(); ++i) {
    if (i + 2 < spaced.size() && IsLower(spaced[i]) && spaced[i + 1] == '_' &&
        IsUpper(spaced[i + 2])) {
      out += spaced[i];
      out += " - ";
      out += spaced[i + 2];
      i += 2;
      continue;
    }
    out += spaced[i];
  }
  return out;
}

std::string_view EnumUtils::Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace tc
