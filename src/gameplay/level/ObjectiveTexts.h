#pragma once

#include <filesystem>
#include <string>

namespace tc {

// The texts the objective panels show by key (phrases, codes, boss words), from
// data/texts/objectives.json: {"key": "text", ...}. The game's own translated texts are to
// take over this lookup; until then every panel reads through it.
class ObjectiveTexts {
 public:
  static constexpr const char* kMissing = "NO TRANSLATION";

  // The text of `key` in the current engine's data, or `fallback`.
  static std::string GetLocalization(const std::string& key,
                                     const std::string& fallback = kMissing);
  // The text of `key` in another table of data/texts/ (`table`.json), or `fallback`.
  static std::string GetTableText(const std::string& table, const std::string& key,
                                  const std::string& fallback);
  // The same from a given data folder (the level loader's checks).
  static std::string GetLocalization(const std::filesystem::path& dataDir, const std::string& key,
                                     const std::string& fallback = kMissing);
};

// UTF-8 and the panels' 16-bit characters.
std::u16string ToU16(const std::string& utf8);
std::string ToUtf8(const std::u16string& text);

}  // namespace tc
