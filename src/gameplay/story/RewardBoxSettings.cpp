/*
 * Gives each box type its skin name and keeps one static set of names, read again when the running
 * engine's id changes.
 */
#include "gameplay/story/RewardBoxSettings.h"

#include <exception>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc {

std::string RewardBoxSettings::GetSkinName(RewardBoxType type) const {
  switch (type) {
    case RewardBoxType::Golden: return goldenBoxSkinName;
    case RewardBoxType::Silver: return silverBoxSkinName;
    case RewardBoxType::Red: return redBoxSkinName;
    default: return {};
  }
}

const RewardBoxSettings& RewardBoxSettings::Shared() {
  static uint64_t readFor = 0;
  static RewardBoxSettings settings;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  const uint64_t id = engine ? engine->Id() : 0;
  // Id 0 stands for no engine and matches the initial value, so that case returns the empty names.
  if (id == readFor) return settings;
  // Noted before the read, so a failed read is not repeated for the same engine.
  readFor = id;
  settings = RewardBoxSettings{};
  if (!engine) return settings;
  std::string error;
  const auto text = engine->ReadData(kPath, &error);
  if (!text) {
    platform::Log::Error(error);
    return settings;
  }
  try {
    // Parsed into a separate object, so an exception halfway leaves no partly filled names.
    RewardBoxSettings read;
    platform::FromJson(platform::ParseJson(*text, kPath), read, kPath);
    settings = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
  }
  return settings;
}

}  // namespace tc
