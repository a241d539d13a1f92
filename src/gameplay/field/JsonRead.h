#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gameplay/field/TileOption.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Color.h"
#include "platform/engine/Template.h"
#include "platform/engine/Vector.h"
#include "runtime/EnumUtils.h"
#include "runtime/TrajectoryParameters.h"

namespace tc::fieldjson {

// Reading authored records: a key that is absent keeps the field's default, a value of the
// wrong shape throws a json exception that names what was expected. Enumerations are their
// numbers, 3D vectors [x, y, z], colours as ColorFromJson reads them.
template <class T>
void ReadValue(const nlohmann::json& j, T& out);

// A number through the one checked reader every outside reader shares.
template <class T>
void ReadNumber(const nlohmann::json& j, T& out) {
  if (std::string why = platform::ToNumber(j, out); !why.empty()) throw std::invalid_argument(why);
}

inline void ReadValue(const nlohmann::json& j, platform::Vector3& out) {
  if (!j.is_array() || j.size() != 3) {
    throw nlohmann::json::type_error::create(302, "a vector must be [x, y, z]", &j);
  }
  platform::Vector3 v;
  ReadNumber(j[0], v.x);
  ReadNumber(j[1], v.y);
  ReadNumber(j[2], v.z);
  out = v;
}

inline void ReadValue(const nlohmann::json& j, platform::Color& out) { out = ColorFromJson(j); }

inline void ReadValue(const nlohmann::json& j, TrajectoryParameters& out) {
  if (j.contains("duration")) ReadNumber(j["duration"], out.duration);
  if (j.contains("positionEase")) ReadValue(j["positionEase"], out.positionEase);
  if (j.contains("scaleEase")) ReadValue(j["scaleEase"], out.scaleEase);
}

// A prepared object, by its path under templates/.
inline void ReadValue(const nlohmann::json& j, platform::TemplateRef& out) {
  out = platform::TemplateRef(j.get<std::string>());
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
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) throw std::invalid_argument("expected true or false");
    out = j.get<bool>();
  } else if constexpr (std::is_arithmetic_v<T>) {
    ReadNumber(j, out);
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> n{};
    ReadNumber(j, n);
    // A kind the game has names for is one of them: an unknown number would pick no
    // behaviour, or the wrong one.
    if constexpr (NamedEnum<T>) {
      if (!EnumNameOf(static_cast<T>(n))) {
        throw std::invalid_argument("unknown " + std::string(EnumTableFor<T>().typeName) + " " +
                                    std::to_string(n));
      }
    }
    out = static_cast<T>(n);
  } else {
    j.get_to(out);
  }
}

// Where a record's keys come from: a JSON object, or the archive a component reads its
// settings from.
class KeySource {
 public:
  KeySource(const nlohmann::json& object) : object_(&object) {}  // NOLINT: reads like the object
  KeySource(const platform::Archive& archive) : archive_(&archive) {}  // NOLINT
  const nlohmann::json* Find(std::string_view key) const {
    if (archive_) return archive_->Raw(key);
    if (!object_->is_object()) return nullptr;
    const auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
  }

 private:
  const nlohmann::json* object_ = nullptr;
  const platform::Archive* archive_ = nullptr;
};

// A value of the wrong shape throws, its message led by the key.
template <class T>
void ReadKey(const KeySource& source, std::string_view key, T& out) {
  const nlohmann::json* value = source.Find(key);
  if (!value) return;
  try {
    ReadValue(*value, out);
  } catch (const std::exception& e) {
    throw std::invalid_argument(std::string(key) + ": " + e.what());
  }
}

// Runs a component's reading and hands any failure to the archive, which names the file.
template <class Read>
void ReadSettings(platform::Archive& a, Read&& read) {
  if (!a.IsReading()) return;
  try {
    read(KeySource(a));
  } catch (const platform::DataError&) {
    throw;
  } catch (const std::exception& e) {
    a.Site().Fail(e.what());
  }
}

}  // namespace tc::fieldjson
