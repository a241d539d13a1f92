#pragma once

#include <filesystem>
#include <string>

namespace tc {

// The texts the objective panels show by key (phrases, boss words), in the player's language.
class ObjectiveTexts {
 public:
  static constexpr const char* kMissing = "NO TRANSLATION";
  // The default locale every other falls back to.
  static constexpr const char* kDefaultTexts = "texts/en_US.json";

  // The text of `key` in the player's language, or `fallback`.
  static std::string GetLocalization(const std::string& key,
                                     const std::string& fallback = kMissing);
  // The default locale's text in a data folder: the level loader's checks run without the
  // text service.
  static std::string GetLocalization(const std::filesystem::path& dataDir, const std::string& key,
                                     const std::string& fallback = kMissing);
};

// UTF-8 and the panels' 16-bit characters.
std::u16string ToU16(const std::string& utf8);
std::string ToUtf8(const std::u16string& text);

}  // namespace tc
