#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/BindableEvent.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector.h"

namespace tc::platform {

using Json = nlohmann::json;

class GameObject;

// Data that cannot be used; the message names the file and the field.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a value sits in its file. Kept on the stack while reading and turned into text only
// for an error, so reading allocates nothing for it.
struct FieldPath {
  const FieldPath* parent = nullptr;
  std::string_view key;  // empty for an array element
  int index = -1;
  std::string ToString() const;
};

struct ReadSite;

// Offered by object building while components read their settings: event bindings name
// objects that exist only once the whole tree is built.
class BindingResolver {
 public:
  virtual ~BindingResolver() = default;
  // `site` is where the event's bindings were read, for messages; it lives only for the call.
  virtual void Defer(BindableEventBase& event, GameObject& from, const ReadSite& site) = 0;
};

// What a value being read knows about where it comes from.
struct ReadSite {
  std::string_view source;  // the file, for messages
  const FieldPath* path = nullptr;
  BindingResolver* resolver = nullptr;
  GameObject* object = nullptr;  // the object whose component is reading

  ReadSite Child(const FieldPath& p) const { return {source, &p, resolver, object}; }
  std::string Where() const;
  [[noreturn]] void Fail(std::string_view message) const;
};

class Archive;

// A record: reads and writes its fields through one Serialize member.
template <class T>
concept ArchivedRecord = requires(T& t, Archive& a) {
  t.Serialize(a);
};

// A value with its own reading and writing (template references and the like).
template <class T>
concept CustomArchived = requires(T& t, const T& ct, const Json& j, Json& out, const ReadSite& s) {
  t.ReadFrom(j, s);
  ct.WriteTo(out);
};

// Enumerations written by name opt in with EnumFromName and ToString found by lookup; the
// others are written as their number.
template <class E>
concept EnumByName = std::is_enum_v<E> && requires(std::string_view s, E& e) {
  { EnumFromName(s, e) } -> std::convertible_to<bool>;
  { ToString(e) } -> std::convertible_to<std::string_view>;
};

template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

void ReadEvent(const Json& j, BindableEventBase& event, const ReadSite& site);
void WriteEvent(Json& j, const BindableEventBase& event);

template <class T>
void ReadValue(const Json& j, T& v, const ReadSite& site);
template <class T>
void WriteValue(Json& j, T& v);

// Every number read from outside data goes through here: a whole number in T's range for an
// integer field (a fraction, or a value past the type, is refused, never cut or wrapped), a
// finite number in T's range for a floating-point one. Empty when `out` holds the value,
// otherwise why it cannot (the value is quoted).
template <class T>
std::string ToNumber(const Json& j, T& out) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  if constexpr (std::is_integral_v<T>) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
      const auto u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(Limits::max())) return "number out of range: " + j.dump();
      out = static_cast<T>(u);
      return {};
    }
    if (j.is_number_integer()) {
      const auto s = j.get<int64_t>();
      const bool below = std::is_signed_v<T> ? s < static_cast<int64_t>(Limits::min()) : s < 0;
      if (below || (s > 0 && static_cast<uint64_t>(s) > static_cast<uint64_t>(Limits::max()))) {
        return "number out of range: " + j.dump();
      }
      out = static_cast<T>(s);
      return {};
    }
    if (j.is_number_float()) {
      const double d = j.get<double>();
      if (d != std::trunc(d)) return "expected a whole number, not " + j.dump();
      // Exact powers of two: [-2^digits, 2^digits) is the signed range, [0, 2^digits) the
      // unsigned one, and a double holds both ends exactly.
      const double top = std::ldexp(1.0, Limits::digits);
      if (!(d >= (std::is_signed_v<T> ? -top : 0.0) && d < top)) {
        return "number out of range: " + j.dump();
      }
      out = static_cast<T>(d);
      return {};
    }
    return "expected a whole number";
  } else {
    if (!j.is_number()) return "expected a number";
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
      return "number out of range: " + j.dump();
    }
    out = static_cast<T>(d);
    return {};
  }
}

// Reads or writes a record's fields, keyed by their names. Reading: an absent key keeps the
// field's default, an unknown key is ignored, a value of the wrong kind throws DataError.
class Archive {
 public:
  Archive(const Json& node, const ReadSite& site) : in_(&node), site_(site) {}
  explicit Archive(Json& out) : out_(&out) {
    if (!out_->is_object()) *out_ = Json::object();
  }

  bool IsReading() const { return in_ != nullptr; }

  template <class T>
  Archive& Field(std::string_view key, T& value) {
    if (in_) {
      const Json* found = Raw(key);
      if (!found) return *this;
      const FieldPath p{site_.path, key};
      ReadValue(*found, value, site_.Child(p));
    } else {
      WriteValue((*out_)[std::string(key)], value);
    }
    return *this;
  }

  // Reading only: the raw value of a key, or null.
  const Json* Raw(std::string_view key) const;
  [[noreturn]] void Fail(std::string_view key, std::string_view message) const;
  const ReadSite& Site() const { return site_; }

 private:
  const Json* in_ = nullptr;
  Json* out_ = nullptr;
  ReadSite site_;
};

// One value of a supported kind. An absent key never reaches here: the field keeps its
// default. A value of the wrong kind is an error naming the field.
template <class T>
void ReadValue(const Json& j, T& v, const ReadSite& site) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) site.Fail("expected true or false");
    v = j.get<bool>();
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (std::string why = ToNumber(j, v); !why.empty()) site.Fail(why);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) site.Fail("expected a text");
    v = j.get_ref<const std::string&>();
  } else if constexpr (EnumByName<T>) {
    if (!j.is_string()) site.Fail("expected a name");
    if (!EnumFromName(j.get_ref<const std::string&>(), v)) {
      site.Fail("unknown value \"" + j.get<std::string>() + "\"");
    }
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> n{};
    ReadValue(j, n, site);
    v = static_cast<T>(n);
  } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                       std::is_same_v<T, Color>) {
    constexpr size_t kMin = std::is_same_v<T, Vector2> ? 2 : std::is_same_v<T, Vector3> ? 2 : 3;
    constexpr size_t kMax = std::is_same_v<T, Vector2> ? 2 : std::is_same_v<T, Vector3> ? 3 : 4;
    if (!j.is_array() || j.size() < kMin || j.size() > kMax) {
      site.Fail(kMin == kMax ? "expected an array of 2 numbers"
                             : "expected an array of " + std::to_string(kMin) + " to " +
                                   std::to_string(kMax) + " numbers");
    }
    float parts[4] = {0.f, 0.f, 0.f, 1.f};
    for (size_t i = 0; i < j.size(); ++i) {
      const FieldPath p{site.path, {}, static_cast<int>(i)};
      ReadValue(j[i], parts[i], site.Child(p));
    }
    if constexpr (std::is_same_v<T, Vector2>) {
      v = {parts[0], parts[1]};
    } else if constexpr (std::is_same_v<T, Vector3>) {
      v = {parts[0], parts[1], parts[2]};
    } else {
      v = {parts[0], parts[1], parts[2], parts[3]};
    }
  } else if constexpr (IsStdVector<T>::value) {
    if (!j.is_array()) site.Fail("expected an array");
    T items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      const FieldPath p{site.path, {}, static_cast<int>(i)};
      ReadValue(j[i], items[i], site.Child(p));
    }
    v = std::move(items);
  } else if constexpr (IsStdOptional<T>::value) {
    if (j.is_null()) {
      v.reset();
    } else {
      typename T::value_type item{};
      ReadValue(j, item, site);
      v = std::move(item);
    }
  } else if constexpr (std::is_base_of_v<BindableEventBase, T>) {
    ReadEvent(j, v, site);
  } else if constexpr (CustomArchived<T>) {
    v.ReadFrom(j, site);
  } else if constexpr (ArchivedRecord<T>) {
    if (!j.is_object()) site.Fail("expected an object");
    Archive a(j, site);
    v.Serialize(a);
  } else {
    try {
      j.get_to(v);
    } catch (const Json::exception& e) {
      site.Fail(e.what());
    }
  }
}

template <class T>
void WriteValue(Json& j, T& v) {
  if constexpr (EnumByName<T>) {
    j = std::string(ToString(v));
  } else if constexpr (std::is_enum_v<T>) {
    j = static_cast<std::underlying_type_t<T>>(v);
  } else if constexpr (std::is_same_v<T, Vector2>) {
    j = Json::array({v.x, v.y});
  } else if constexpr (std::is_same_v<T, Vector3>) {
    j = Json::array({v.x, v.y, v.z});
  } else if constexpr (std::is_same_v<T, Color>) {
    j = Json::array({v.r, v.g, v.b, v.a});
  } else if constexpr (IsStdVector<T>::value) {
    j = Json::array();
    for (auto& item : v) {
      Json e;
      WriteValue(e, item);
      j.push_back(std::move(e));
    }
  } else if constexpr (IsStdOptional<T>::value) {
    if (v) {
      WriteValue(j, *v);
    } else {
      j = nullptr;
    }
  } else if constexpr (std::is_base_of_v<BindableEventBase, T>) {
    WriteEvent(j, v);
  } else if constexpr (CustomArchived<T>) {
    v.WriteTo(j);
  } else if constexpr (ArchivedRecord<T>) {
    j = Json::object();
    Archive a(j);
    v.Serialize(a);
  } else {
    j = v;
  }
}

// A whole record from JSON; throws DataError naming `source` and the field.
template <class T>
void FromJson(const Json& j, T& v, std::string_view source) {
  ReadSite site{source};
  ReadValue(j, v, site);
}

template <class T>
Json ToJson(T& v) {
  Json j;
  WriteValue(j, v);
  return j;
}

// How deep outside JSON may nest. Copying, comparing and writing a value recurse once per
// level, so a deeper text would overflow the stack long after it was read.
inline constexpr int kMaxJsonDepth = 200;

// Throws DataError naming `source` and the byte when the text nests deeper than kMaxJsonDepth.
// Looks only at brackets outside strings; whether the text is JSON at all is the parser's part.
void CheckJsonDepth(std::string_view text, std::string_view source);

// Every reader of outside JSON parses through here: text that is not JSON, a number past a
// double or nesting past kMaxJsonDepth throws DataError naming `source`, never anything else.
// `callback` is the parser's own (it may throw DataError to refuse what it sees).
template <class J = Json>
J ParseJsonAs(std::string_view text, std::string_view source,
              const typename J::parser_callback_t& callback = nullptr) {
  CheckJsonDepth(text, source);
  try {
    return J::parse(text, callback);
  } catch (const typename J::parse_error& e) {
    throw DataError(std::string(source) + ": not valid JSON (byte " + std::to_string(e.byte) +
                    "): " + e.what());
  } catch (const typename J::exception& e) {
    // Out of range: a number no double holds.
    throw DataError(std::string(source) + ": not usable JSON: " + e.what());
  }
}

inline Json ParseJson(std::string_view text, std::string_view source) {
  return ParseJsonAs<Json>(text, source);
}

// The same without throwing: false, with the message in `error`, when the text is refused.
bool TryParseJson(std::string_view text, std::string_view source, Json& out, std::string& error);

}  // namespace tc::platform
