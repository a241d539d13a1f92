#pragma once

#include <string_view>

namespace tc {

class StringUtils {
 public:
  // Lower-case letters and digits, underscores only inside ("a", "a_1"; not "a_" or "_a").
  static bool ValidateTextId(std::string_view textId);
  // Lower-case letters, underscores only inside; no digits.
  static bool ValidateLocalizationFileName(std::string_view fileName);
};

}  // namespace tc
