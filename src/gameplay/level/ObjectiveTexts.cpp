#include "gameplay/level/ObjectiveTexts.h"

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/present/Sprites.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

using Table = std::map<std::string, std::string>;

// Read once per data folder and table; a broken table is reported once and reads as empty.
const Table& TableOf(const std::filesystem::path& dataDir, const std::string& name = "objectives") {
  static std::map<std::filesystem::path, Table> tables;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const auto file = dataDir / "texts" / (name + ".json");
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
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  return engine ? GetLocalization(engine->DataDir(), key, fallback) : fallback;
}

std::string ObjectiveTexts::GetLocalization(const std::filesystem::path& dataDir,
                                            const std::string& key, const std::string& fallback) {
  const Table& table = TableOf(dataDir);
  const auto it = table.find(key);
  return it == table.end() ? fallback : it->second;
}

std::string ObjectiveTexts::GetTableText(const std::string& table, const std::string& key,
                                         const std::string& fallback) {
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return fallback;
  const Table& texts = TableOf(engine->DataDir(), table);
  const auto it = texts.find(key);
  return it == texts.end() ? fallback : it->second;
}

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
