#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tc {

template <class T>
concept HasToString = requires(const T& v) {
  { ToString(v) } -> std::convertible_to<std::string>;
};

// One argument of a composite format. Enumerations and records that have a ToString found
// by argument-dependent lookup are written by it; other enumerations by their number. A named
// enumeration keeps its number too, for "D" and "X".
class FormatArg {
 public:
  enum class Kind { Null, Bool, Int, UInt, Float, Double, String };

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}
  FormatArg(bool v) : kind_(Kind::Bool), i_(v) {}
  FormatArg(char c) : kind_(Kind::String), s_(1, c) {}
  template <std::signed_integral I>
    requires(!std::same_as<I, char>)
  FormatArg(I v) : kind_(Kind::Int), i_(v), bytes_(sizeof(I)) {}
  template <std::unsigned_integral U>
    requires(!std::same_as<U, bool>)
  FormatArg(U v) : kind_(Kind::UInt), u_(v), bytes_(sizeof(U)) {}
  FormatArg(float v) : kind_(Kind::Float), d_(v) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char* v) : kind_(v ? Kind::String : Kind::Null), s_(v ? v : "") {}
  FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::String), s_(v) {}
  template <class T>
    requires HasToString<T> && (!std::is_arithmetic_v<T>) && (!std::is_enum_v<T>)
  FormatArg(const T& v) : kind_(Kind::String), s_(ToString(v)) {}
  template <class E>
    requires std::is_enum_v<E> && HasToString<E>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {
    number_ = kind_;
    kind_ = Kind::String;
    s_ = ToString(v);
  }
  template <class E>
    requires std::is_enum_v<E> && (!HasToString<E>)
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}

  Kind kind() const { return kind_; }
  int64_t AsInt() const { return i_; }
  uint64_t AsUInt() const { return u_; }
  double AsDouble() const { return d_; }
  const std::string& AsString() const { return s_; }
  // Size in bytes of an integer argument's type ("X" writes negative values in that width).
  int Bytes() const { return bytes_; }
  // A named enumeration's number as an Int or UInt argument; Null for anything else.
  FormatArg Number() const {
    FormatArg n;
    if (number_ == Kind::Null) return n;
    n.kind_ = number_;
    n.i_ = i_;
    n.u_ = u_;
    n.bytes_ = bytes_;
    return n;
  }

 private:
  Kind kind_ = Kind::Null;
  Kind number_ = Kind::Null;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  int bytes_ = 8;
  std::string s_;
};

// Composite formatting in the .NET manner: "{index[,alignment][:format]}", "{{" and "}}".
// Never throws: a malformed item or a missing argument is written as it stands and logged.
std::string FormatSpan(std::string_view format, std::span<const FormatArg> args);

// As FormatSpan, without logging: a malformed item is kept as written and `problemOrNull` gets
// the first reason (untouched when there is none).
std::string FormatSpanQuiet(std::string_view format, std::span<const FormatArg> args,
                            std::string* problemOrNull);

// Text-to-text pairs that fill "%{key}" placeholders, in their order.
using TextDictionary = std::vector<std::pair<std::string, std::string>>;

// Arguments put into a text: no values leave it unchanged; one dictionary fills its "%{key}"
// placeholders; values fill "{0}", "{1}", ... by composite formatting.
std::string InsertArgs(std::string_view text, const TextDictionary& dictionary);
std::string InsertArgs(std::string_view text, std::span<const FormatArg> formatArgs,
                       std::string* problemOrNull = nullptr);

// One value with a .NET format string such as "D3", "F2", "P2", "x2", "N0", "G3" or "0.00".
std::string FormatValue(const FormatArg& value, std::string_view spec);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatSpan(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatSpan(format, list);
  }
}

}  // namespace tc
