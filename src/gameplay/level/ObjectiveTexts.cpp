/*
 * Looks up texts by key, either through the text service or in a default table read from a data
 * folder, and converts between UTF-8 and 16-bit strings. The folder lookup gives the caller's
 * fallback when the key or the whole file is missing.
 */
#include "gameplay/level/ObjectiveTexts.h"

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/present/Sprites.h"
#include "runtime/LogUtils.h"
#include "runtime/TimerUtils.h"

namespace tc {

namespace {

using Table = std::map<std::string, std::string>;

// Read once per data folder; a broken file is reported once and reads as empty.
const Table& DefaultTexts(const std::filesystem::path& dataDir) {
  static std::map<std::filesystem::path, Table> tables;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const auto file = dataDir / ObjectiveTexts::kDefaultTexts;
  // The empty entry is stored before the file is opened, so a missing or broken file is not tried
  // again. The returned reference outlives the lock: std::map does not move its entries, and a
  // table is not changed after its first read.
  auto [it, added] = tables.try_emplace(file);
  if (!added) return it->second;
  std::ifstream in(file);
  if (!in) return it->second;
  try {
    const nlohmann::json j = nlohmann::json::parse(in);
    for (const auto& [key, value] : j.items()) {
      if (value.is_string()) it->second[key] = value.get<std::string>();
    }
  } catch (const nlohmann::json::exception& e) {
    LogUtils::LogError(file.string() + ": " + e.what());
  }
  return it->second;
}

}  // namespace

std::string ObjectiveTexts::GetLocalization(const std::string& key, const std::string& fallback) {
  return TimerUtils::Text(key, fallback);
}

std::string ObjectiveTexts::GetLocalization(const std::filesystem::path& dataDir,
                                            const std::string& key, const std::string& fallback) {
  const Table& table = DefaultTexts(dataDir);
  const auto it = table.find(key);
  return it == table.end() ? fallback : it->second;
}

// U+1F600, for one, becomes a single U+FFFD, so the result keeps one unit per decoded character.
std::u16string ToU16(const std::string& utf8) {
  std::u16string out;
  for (char32_t c : platform::DecodeUtf8(utf8)) {
    // The panels hold one 16-bit unit per character; beyond that a character cannot be shown.
    out.push_back(c <= 0xFFFF ? static_cast<char16_t>(c) : u'\uFFFD');
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) platform::AppendUtf8(out, c);
  return out;
}

}  // namespace tc
