/*
 * Converts the integer vectors and sizes to and from JSON through nlohmann's to_json and from_json
 * hooks, which the library finds because they share the types' namespace. The from_json overloads
 * go through ReadFields, which matches key names to field pointers by position. Fields are stored
 * one by one, so a throw midway leaves the earlier ones already changed.
 */
#include "runtime/ValueJson.h"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/engine/Archive.h"
#include "runtime/Size3.h"
#include "runtime/SizeInt3.h"
#include "runtime/VectorInt2.h"
#include "runtime/VectorInt3.h"

namespace tc {

namespace {

using nlohmann::json;

template <class T>
void Read(const json& j, std::string_view key, T& out) {
  // ToNumber returns an empty string on success, otherwise the reason, which is prefixed with the
  // key so the error names the field.
  if (std::string why = platform::ToNumber(j, out); !why.empty()) {
    throw json::type_error::create(302, std::string(key) + ": " + why, &j);
  }
}

// Reads N numbers from [a, b, ...] or from an object keyed by `keys`.
template <class T, size_t N>
void ReadFields(const json& j, const std::array<std::string_view, N>& keys,
                const std::array<T*, N>& fields, const char* what) {
  if (j.is_array()) {
    // An array must have exactly N entries, as position alone tells the fields apart; an object
    // may omit keys.
    if (j.size() != N) {
      throw json::type_error::create(302, std::string("expected ") + what, &j);
    }
    for (size_t i = 0; i < N; ++i) Read(j[i], keys[i], *fields[i]);
    return;
  }
  if (!j.is_object()) throw json::type_error::create(302, std::string("expected ") + what, &j);
  for (size_t i = 0; i < N; ++i) {
    const auto it = j.find(keys[i]);
    // A missing key leaves the field as it was, and other keys are ignored: {"y": 5} read into (1,
    // 2, 3) gives (1, 5, 3).
    if (it != j.end()) Read(*it, keys[i], *fields[i]);
  }
}

}  // namespace

void to_json(json& j, const VectorInt3& v) { j = json::array({v.x, v.y, v.z}); }
void from_json(const json& j, VectorInt3& v) {
  ReadFields<int32_t, 3>(j, {"x", "y", "z"}, {&v.x, &v.y, &v.z}, "a cell [x, y, z]");
}

void to_json(json& j, const VectorInt2& v) { j = json::array({v.x, v.y}); }
void from_json(const json& j, VectorInt2& v) {
  ReadFields<int32_t, 2>(j, {"x", "y"}, {&v.x, &v.y}, "a cell [x, y]");
}

void to_json(json& j, const SizeInt3& s) {
  // nlohmann turns a list made up of string-first pairs into an object, not an array.
  j = json{{"width", s.width}, {"height", s.height}, {"depth", s.depth}};
}
void from_json(const json& j, SizeInt3& s) {
  // The shared reader also accepts a size as an array in this key order, so [2, 3, 4] is width 2,
  // height 3, depth 4.
  ReadFields<int32_t, 3>(j, {"width", "height", "depth"}, {&s.width, &s.height, &s.depth},
                         "a size {width, height, depth}");
}

void to_json(json& j, const Size3& s) {
  j = json{{"width", s.width}, {"height", s.height}, {"depth", s.depth}};
}
void from_json(const json& j, Size3& s) {
  ReadFields<float, 3>(j, {"width", "height", "depth"}, {&s.width, &s.height, &s.depth},
                       "a size {width, height, depth}");
}

}  // namespace tc
