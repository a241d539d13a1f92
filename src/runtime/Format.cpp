/*
 * Turns typed values into text, following format strings in the .NET manner, and fills templates
 * with them. The quiet scanner walks a template once, copying literal text, and hands each
 * well-formed item's argument and specifier to the value formatter, then pads the result to the
 * alignment. The value formatter chooses between the plain form, the numbers of named
 * enumerations, the one-letter standard formats and digit patterns. Scanning goes on after a
 * problem and keeps just the first reason, which the logging wrapper reports. No state outlives a
 * call.
 */
#include "runtime/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/Log.h"

namespace tc {

namespace {

using Kind = FormatArg::Kind;

// Larger precisions are written as this one.
constexpr int kMaxPrecision = 999;

bool IsNumeric(const FormatArg& v) {
  return v.kind() == Kind::Int || v.kind() == Kind::UInt || v.kind() == Kind::Float ||
         v.kind() == Kind::Double;
}

bool IsIntegral(const FormatArg& v) { return v.kind() == Kind::Int || v.kind() == Kind::UInt; }

double ToDouble(const FormatArg& v) {
  switch (v.kind()) {
    case Kind::Int:
      return static_cast<double>(v.AsInt());
    case Kind::UInt:
      return static_cast<double>(v.AsUInt());
    default:
      return v.AsDouble();
  }
}

// Magnitude digits of an integer and whether it is negative.
std::string IntDigits(const FormatArg& v, bool& negative) {
  uint64_t magnitude = 0;
  negative = false;
  if (v.kind() == Kind::Int) {
    const int64_t i = v.AsInt();
    negative = i < 0;
    // Subtracting in unsigned arithmetic also covers the lowest int64, whose magnitude
    // 9223372036854775808 has no signed counterpart.
    magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
  } else {
    magnitude = v.AsUInt();
  }
  return std::to_string(magnitude);
}

std::string WithSign(bool negative, std::string digits) {
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

void PadLeft(std::string& digits, size_t width) {
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
}

std::string Group(std::string_view digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in wherever the digits left form whole groups of three: 1234567 gets one with 6
    // left and one with 3 left, giving 1,234,567. The test on i keeps 123456 from starting with a
    // comma.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// printf into a string of the size it needs.
template <class... A>
std::string Printf(const char* format, A... args) {
  // The first call only measures; the second writes. The extra character leaves room for the
  // terminating zero, which the resize then cuts off.
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

// |value| with exactly `decimals` decimals, correctly rounded.
std::string Fixed(double value, int decimals) { return Printf("%.*f", decimals, std::fabs(value)); }

std::string NonFinite(double d) {
  if (std::isnan(d)) return "NaN";
  return d < 0 ? "-Infinity" : "Infinity";
}

// Shortest text that reads back as the same value, with the exponent form for very large and
// very small magnitudes.
std::string Shortest(double d, bool single) {
  if (!std::isfinite(d)) return NonFinite(d);
  if (d == 0) return std::signbit(d) ? "-0" : "0";
  char buf[64];
  // Converting as float matters: 0.1f widened to double would need 0.10000000149011612 to read
  // back, while as float 0.1 is enough.
  const auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d),
                                          std::chars_format::scientific)
                          : std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  // Scientific form is taken apart into digits and exponent, then laid out again: 123.45 arrives
  // as 1.2345e+02, giving digits 12345 and exponent 2.
  std::string sci(buf, res.ptr);
  const bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  const size_t e = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + ex;
  }
  if (exponent < 0) {
    return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  // Exponent 2 means three whole digits, so 12345 splits into 123.45; 1200 has only the digits 12
  // and is filled up with two zeros.
  const size_t intLen = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intLen) return out + digits + std::string(intLen - digits.size(), '0');
  return out + digits.substr(0, intLen) + "." + digits.substr(intLen);
}

std::string Plain(const FormatArg& v) {
  switch (v.kind()) {
    case Kind::Null:
      return "";
    case Kind::Bool:
      return v.AsInt() ? "True" : "False";
    case Kind::Int:
    case Kind::UInt: {
      bool negative = false;
      std::string digits = IntDigits(v, negative);
      return WithSign(negative, std::move(digits));
    }
    case Kind::Float:
      return Shortest(v.AsDouble(), true);
    case Kind::Double:
      return Shortest(v.AsDouble(), false);
    case Kind::String:
      return v.AsString();
  }
  return "";
}

std::string Scientific(double d, int precision, char letter) {
  std::string s = Printf("%.*e", precision, d);
  const size_t e = s.find('e');
  const char sign = s[e + 1];
  std::string exp = s.substr(e + 2);
  // C writes at least two exponent digits, .NET's E format at least three: 1234.5 with precision 2
  // becomes 1.23E+003.
  PadLeft(exp, 3);
  return s.substr(0, e) + letter + sign + exp;
}

// A custom numeric pattern such as "0.00", "#,##0" or "00": digit placeholders with literal
// text before and after them.
std::string Custom(const FormatArg& v, std::string_view pattern) {
  const size_t first = pattern.find_first_of("0#");
  if (first == std::string_view::npos) return std::string(pattern);
  const size_t last = pattern.find_last_of("0#.,");
  const std::string_view prefix = pattern.substr(0, first);
  const std::string_view body = pattern.substr(first, last - first + 1);
  const std::string_view suffix = pattern.substr(last + 1);
  // A percent sign anywhere scales the value by 100 before rounding, so 0.25 with 0% gives 25%.
  const bool percent = pattern.find('%') != std::string_view::npos;

  const size_t dot = body.find('.');
  const std::string_view intPart = body.substr(0, dot);
  const std::string_view fracPart =
      dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
  int minInt = 0;
  bool grouping = false;
  for (char c : intPart) {
    minInt += c == '0';
    grouping |= c == ',';
  }
  int minFrac = 0;
  int maxFrac = 0;
  for (char c : fracPart) {
    // A 0 makes the # places before it mandatory as well: #0 after the point means at least two
    // decimals, 0# means at least one and at most two.
    if (c == '0') minFrac = ++maxFrac;
    if (c == '#') ++maxFrac;
  }

  double d = ToDouble(v);
  if (percent) d *= 100;
  std::string fixed = Fixed(d, maxFrac);
  const size_t point = fixed.find('.');
  std::string whole = fixed.substr(0, point);
  std::string frac = point == std::string::npos ? "" : fixed.substr(point + 1);
  // Rounding was done to the most decimals allowed; surplus zeros now go, so 1.5 with 0.0## passes
  // through 1.500 and ends as 1.5.
  while (static_cast<int>(frac.size()) > minFrac && !frac.empty() && frac.back() == '0') {
    frac.pop_back();
  }
  // Without a 0 before the point a zero whole part vanishes: 0.5 with #.## gives .5, and 0 with #
  // gives empty text.
  if (whole == "0" && minInt == 0) whole.clear();
  // Padding comes before grouping so that the added zeros are grouped too: 12 with 0,000 becomes
  // 0012, then 0,012.
  PadLeft(whole, static_cast<size_t>(minInt));
  if (grouping) whole = Group(whole);
  // The sign depends on the rounded digits, so -0.001 with 0.00 gives 0.00 without a minus.
  bool allZero = true;
  for (char c : whole + frac) allZero &= c == '0';
  std::string number = whole;
  if (!frac.empty()) number.append(".").append(frac);
  const bool negative = d < 0 && !allZero;
  return std::string(prefix) + (negative ? "-" : "") + number + std::string(suffix);
}

void Warn(std::string_view what, std::string_view text) {
  platform::Log::Error(std::string("Format: ") + std::string(what) + " in \"" + std::string(text) +
                       "\"");
}

}  // namespace

std::string FormatValue(const FormatArg& value, std::string_view spec) {
  if (spec.empty()) return Plain(value);
  const char letter = spec[0];
  const bool integerLetter = letter == 'D' || letter == 'd' || letter == 'X' || letter == 'x';
  // Number is Null for anything but a named enumeration, including the number it returns, so the
  // recursion goes one level deep.
  if (integerLetter && value.Number().kind() != Kind::Null) {
    // A named enumeration: "D" writes its number, "X" its number in its type's full width.
    const FormatArg number = value.Number();
    if (letter == 'X' || letter == 'x') {
      // Any precision in the specifier is replaced by two digits per byte: a 4-byte enumeration
      // holding 10 gives 0000000A.
      return FormatValue(number, std::string(1, letter) + std::to_string(2 * number.Bytes()));
    }
    return FormatValue(number, spec);
  }
  // Text, booleans, null and named enumerations ignore the specifiers that get this far.
  if (!IsNumeric(value)) return Plain(value);
  const double d = ToDouble(value);
  if (!std::isfinite(d)) return NonFinite(d);

  // A letter and an optional precision is a standard format; anything else is a pattern.
  const bool standard = std::isalpha(static_cast<unsigned char>(letter)) &&
                        spec.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
  // F2 is standard and 0.00 is a pattern; so is a word such as abc, which has no placeholders and
  // comes out unchanged.
  if (!standard) return Custom(value, spec);

  const bool hasPrecision = spec.size() > 1;
  int precision = -1;
  if (hasPrecision) {
    precision = 0;
    for (const char c : spec.substr(1)) precision = std::min(precision * 10 + (c - '0'), kMaxPrecision);
  }
  switch (letter) {
    case 'D':
    case 'd': {
      // Leaving the switch leads to the warning and the plain text, so D on 1.5 logs and writes
      // 1.5.
      if (!IsIntegral(value)) break;
      bool negative = false;
      std::string digits = IntDigits(value, negative);
      // Width counts digits and not the sign: -5 with D3 gives -005.
      PadLeft(digits, static_cast<size_t>(std::max(precision, 0)));
      return WithSign(negative, std::move(digits));
    }
    case 'X':
    case 'x': {
      if (!IsIntegral(value)) break;
      // The cast keeps the two's complement bits, widened to 64. The mask then cuts them to the
      // type's width; 8-byte values skip it, since shifting by 64 is undefined.
      uint64_t bits =
          value.kind() == Kind::Int ? static_cast<uint64_t>(value.AsInt()) : value.AsUInt();
      // Negative values in the two's complement of their own type: int32 -1 is FFFFFFFF.
      if (value.Bytes() < 8) bits &= (uint64_t{1} << (8 * value.Bytes())) - 1;
      std::string digits =
          Printf(letter == 'X' ? "%llX" : "%llx", static_cast<unsigned long long>(bits));
      PadLeft(digits, static_cast<size_t>(std::max(precision, 0)));
      return digits;
    }
    case 'F':
    case 'f': {
      const std::string s = Fixed(d, hasPrecision ? precision : 2);
      return WithSign(d < 0 && s.find_first_not_of("0.") != std::string::npos, s);
    }
    case 'N':
    case 'n': {
      const std::string s = Fixed(d, hasPrecision ? precision : 2);
      const size_t point = s.find('.');
      const std::string grouped =
          Group(s.substr(0, point)) + (point == std::string::npos ? "" : s.substr(point));
      return WithSign(d < 0 && s.find_first_not_of("0.") != std::string::npos, grouped);
    }
    case 'P':
    case 'p': {
      const std::string s = Fixed(d * 100, hasPrecision ? precision : 2);
      return WithSign(d < 0 && s.find_first_not_of("0.") != std::string::npos, s + "%");
    }
    case 'E':
    case 'e':
      return Scientific(d, hasPrecision ? precision : 6, letter);
    case 'G':
    case 'g':
      // Significant digits, the exponent form when the exponent reaches them or falls below -4.
      if (precision > 0) return Printf(letter == 'G' ? "%.*G" : "%.*g", precision, d);
      return Plain(value);
    case 'R':
    case 'r':
      return Plain(value);
    default:
      break;
  }
  Warn("unknown format specifier", spec);
  return Plain(value);
}

std::string FormatSpan(std::string_view format, std::span<const FormatArg> args) {
  std::string problem;
  std::string out = FormatSpanQuiet(format, args, &problem);
  if (!problem.empty()) Warn(problem, format);
  return out;
}

std::string InsertArgs(std::string_view text, const TextDictionary& dictionary) {
  std::string out(text);
  for (const auto& [key, value] : dictionary) {
    const std::string placeholder = "%{" + key + "}";
    // The search resumes behind the inserted value, so a value containing its own placeholder
    // cannot loop forever. Placeholders of later pairs inside it are still filled.
    for (size_t at = out.find(placeholder); at != std::string::npos;
         at = out.find(placeholder, at + value.size())) {
      out.replace(at, placeholder.size(), value);
    }
  }
  return out;
}

std::string InsertArgs(std::string_view text, std::span<const FormatArg> formatArgs,
                       std::string* problemOrNull) {
  // Without arguments the text is not scanned at all, so even doubled braces stay as they are.
  if (formatArgs.empty()) return std::string(text);
  if (problemOrNull) return FormatSpanQuiet(text, formatArgs, problemOrNull);
  return FormatSpan(text, formatArgs);
}

std::string FormatSpanQuiet(std::string_view format, std::span<const FormatArg> args,
                            std::string* problemOrNull) {
  std::string out;
  out.reserve(format.size() + 16);
  bool warned = false;
  auto malformed = [&](std::string_view why) {
    // A reason already in the caller's string is kept, so one string can collect the first problem
    // of several calls.
    if (!warned && problemOrNull && problemOrNull->empty()) *problemOrNull = std::string(why);
    warned = true;
  };

  size_t i = 0;
  const size_t n = format.size();
  while (i < n) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') ++i;
      else malformed("unmatched '}'");
      out += '}';
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // A format item: find its end first so a broken one can be written as it stands.
    const size_t close = format.find('}', i + 1);
    const size_t nextOpen = format.find('{', i + 1);
    // Only the opening brace is copied and scanning goes on right behind it, so in {a {0} the
    // second brace still starts a valid item.
    if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
      malformed("unterminated format item");
      out += '{';
      ++i;
      continue;
    }
    const std::string_view item = format.substr(i + 1, close - i - 1);
    const std::string_view raw = format.substr(i, close - i + 1);
    i = close + 1;

    size_t p = 0;
    size_t index = 0;
    bool haveIndex = false;
    while (p < item.size() && std::isdigit(static_cast<unsigned char>(item[p]))) {
      index = index * 10 + static_cast<size_t>(item[p] - '0');
      haveIndex = true;
      // Stopping on the digit keeps index from overflowing and leaves that digit unread, so the
      // item fails the colon check below and counts as malformed.
      if (index > 1000000) break;
      ++p;
    }
    while (p < item.size() && item[p] == ' ') ++p;
    int alignment = 0;
    bool ok = haveIndex;
    if (ok && p < item.size() && item[p] == ',') {
      ++p;
      while (p < item.size() && item[p] == ' ') ++p;
      bool left = false;
      if (p < item.size() && item[p] == '-') {
        left = true;
        ++p;
      }
      const size_t start = p;
      while (p < item.size() && std::isdigit(static_cast<unsigned char>(item[p]))) {
        alignment = alignment * 10 + (item[p] - '0');
        if (alignment > 10000) alignment = 10000;
        ++p;
      }
      // A comma needs digits after it: {0,} is malformed, and {0,-} too.
      ok = p > start;
      if (left) alignment = -alignment;
      while (p < item.size() && item[p] == ' ') ++p;
    }
    std::string_view spec;
    if (ok && p < item.size()) {
      if (item[p] == ':') {
        spec = item.substr(p + 1);
      } else {
        ok = false;
      }
    }
    if (!ok) {
      malformed("malformed format item");
      out += raw;
      continue;
    }
    if (index >= args.size()) {
      malformed("format item without an argument");
      out += raw;
      continue;
    }
    std::string text = FormatValue(args[index], spec);
    // Width counts bytes. With 42, alignment 5 puts three spaces before it and -5 puts them after.
    const size_t width = static_cast<size_t>(std::abs(alignment));
    if (text.size() < width) {
      const std::string pad(width - text.size(), ' ');
      text = alignment > 0 ? pad + text : text + pad;
    }
    out += text;
  }
  return out;
}

}  // namespace tc
