#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/field/TileOption.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector.h"
#include "runtime/TrajectoryParameters.h"

namespace tc::fieldjson {

// Reading authored records: a key that is absent keeps the field's default, a value of the
// wrong shape throws a json exception that names what was expected. Enumerations are their
// numbers, 3D vectors [x, y, z], colours as ColorFromJson reads them.
template <class T>
void ReadValue(const nlohmann::json& j, T& out);

inline void ReadValue(const nlohmann::json& j, platform::Vector3& out) {
  if (!j.is_array() || j.size() != 3) {
    throw nlohmann::json::type_error::create(302, "a vector must be [x, y, z]", &j);
  }
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

inline void ReadValue(const nlohmann::json& j, platform::Color& out) { out = ColorFromJson(j); }

inline void ReadValue(const nlohmann::json& j, TrajectoryParameters& out) {
  if (j.contains("duration")) j["duration"].get_to(out.duration);
  if (j.contains("positionEase")) {
    out.positionEase = static_cast<EasingFunction::Ease>(j["positionEase"].get<int32_t>());
  }
  if (j.contains("scaleEase")) {
    out.scaleEase = static_cast<EasingFunction::Ease>(j["scaleEase"].get<int32_t>());
  }
}

inline void ReadValue(const nlohmann::json& j, std::shared_ptr<const TileOption>& out) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  out = std::make_shared<const TileOption>(j.get<TileOption>());
}

template <class T>
void ReadValue(const nlohmann::json& j, std::vector<T>& out) {
  if (!j.is_array()) throw nlohmann::json::type_error::create(302, "expected an array", &j);
  std::vector<T> items(j.size());
  for (size_t i = 0; i < j.size(); ++i) ReadValue(j[i], items[i]);
  out = std::move(items);
}

template <class T>
void ReadValue(const nlohmann::json& j, T& out) {
  if constexpr (std::is_enum_v<T>) {
    out = static_cast<T>(j.get<std::underlying_type_t<T>>());
  } else {
    j.get_to(out);
  }
}

template <class T>
void ReadKey(const nlohmann::json& j, std::string_view key, T& out) {
  const auto it = j.find(key);
  if (it != j.end()) ReadValue(*it, out);
}

}  // namespace tc::fieldjson
