#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc::platform {

// A data file of the current engine read and parsed once (animator controllers, skeletons);
// null with the error logged when it is missing or malformed. Another engine reads it again,
// so tests that put their own data never see a stale copy.
template <class T>
std::shared_ptr<const T> LoadDataFile(
    const std::string& file,
    const std::function<std::shared_ptr<const T>(const Json&, std::string_view)>& parse) {
  struct Cached {
    uint64_t engine;
    std::shared_ptr<const T> value;
  };
  static std::map<std::string, Cached, std::less<>> cache;
  Engine& engine = Engine::Current();
  if (const auto it = cache.find(file); it != cache.end() && it->second.engine == engine.Id()) {
    return it->second.value;
  }
  std::string error;
  const auto text = engine.ReadData(file, &error);
  if (!text) {
    Log::Error(error);
    return nullptr;
  }
  try {
    auto value = parse(ParseJson(*text, file), file);
    cache.insert_or_assign(file, Cached{engine.Id(), value});
    return value;
  } catch (const DataError& e) {
    Log::Error(e.what());
    return nullptr;
  }
}

}  // namespace tc::platform
