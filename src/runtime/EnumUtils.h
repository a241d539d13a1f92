#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/LogUtils.h"

namespace tc {

// One name of an enumeration value.
template <class E>
struct EnumName {
  E value;
  std::string_view name;
};

// Every enumeration has exactly one name table, used for logs, milestones and parsing. An
// enumeration in namespace tc takes part by declaring, beside itself, a hook that
// argument-dependent lookup finds:
//
//   inline constexpr EnumName<Direction> kDirectionNames[] = {{Direction::None, "None"}, ...};
//   constexpr EnumTable<Direction> EnumTableOf(Direction) { return {"Direction", kDirectionNames}; }
//
// It then gets ToString (which Format uses to write the name) and everything in EnumUtils.
template <class E>
struct EnumTable {
  std::string_view typeName;
  std::span<const EnumName<E>> names;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumTableOf(e) } -> std::same_as<EnumTable<E>>;
};

template <NamedEnum E>
constexpr EnumTable<E> EnumTableFor() {
  return EnumTableOf(E{});
}

// The value's name, or nothing when the table has none for it.
template <NamedEnum E>
constexpr std::optional<std::string_view> EnumNameOf(E value) {
  for (const auto& entry : EnumTableFor<E>().names) {
    if (entry.value == value) return entry.name;
  }
  return std::nullopt;
}

// The value's name; its decimal number when it has none.
template <NamedEnum E>
std::string ToString(E value) {
  if (const auto name = EnumNameOf(value)) return std::string(*name);
  using U = std::underlying_type_t<E>;
  if constexpr (std::is_signed_v<U>) {
    return std::to_string(static_cast<int64_t>(static_cast<U>(value)));
  } else {
    return std::to_string(static_cast<uint64_t>(static_cast<U>(value)));
  }
}

class EnumUtils {
 public:
  // A member name in exact case; surrounding white space is ignored. Numerals and comma lists
  // are refused: names come from outside (the SDK's item names) and must name a member.
  template <NamedEnum E>
  static std::optional<E> TryParse(std::string_view text) {
    const std::string_view name = Trim(text);
    for (const auto& entry : EnumTableFor<E>().names) {
      if (entry.name == name) return entry.value;
    }
    return std::nullopt;
  }

  // As TryParse; a text that names no member is logged and gives the value 0.
  template <NamedEnum E>
  static E Parse(std::string_view text) {
    if (const auto value = TryParse<E>(text)) return *value;
    LogTemplate::ErrorFormat("Undefined Enum value {0} in {1}", text, EnumTableFor<E>().typeName);
    return E{};
  }

  // Every member in ascending order of value.
  template <NamedEnum E>
  static std::vector<E> GetValues() {
    std::vector<E> values;
    for (const auto& entry : EnumTableFor<E>().names) values.push_back(entry.value);
    std::sort(values.begin(), values.end(), [](E a, E b) {
      using U = std::underlying_type_t<E>;
      return static_cast<U>(a) < static_cast<U>(b);
    });
    return values;
  }

  template <NamedEnum E>
  static int Count() {
    return static_cast<int>(EnumTableFor<E>().names.size());
  }

  // The member with that number, or defaultValue when there is none (8-bit enumerations).
  template <NamedEnum E>
  static E GetValue(uint8_t value, E defaultValue) {
    const E candidate = static_cast<E>(value);
    return EnumNameOf(candidate) ? candidate : defaultValue;
  }

  // The value's name as a sentence: "UnlimitedLivesInMinutes" gives "Unlimited Lives In
  // Minutes", "Shop_Tiles" gives "Shop - Tiles".
  template <NamedEnum E>
  static std::string ConvertIdToSentence(E value) {
    return IdToSentence(ToString(value));
  }

  static std::string IdToSentence(std::string_view id);

 private:
  static std::string_view Trim(std::string_view text);
};

}  // namespace tc
