/*
 * Checks a text formatter with numbered items in braces, an optional width and an optional format
 * after a colon. The first table covers valid formats for numbers, booleans, enumerations and
 * text. The second covers broken ones, where the rule is to return readable text and log an error
 * instead of throwing.
 */
#include "runtime/Format.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Log.h"

namespace tc {
namespace {

// With no stated underlying type this is an int, so "X" writes eight digits: 00000001.
enum class Suit { Bamboo = 1 };
std::string ToString(Suit) { return "Bamboo"; }
// One byte wide, so hexadecimal gives two digits: 10 becomes 0a.
enum class Wind : uint8_t { East = 10 };
std::string ToString(Wind) { return "East"; }
// Has no ToString, so the formatter falls back to the number 4.
enum class Plain { A = 4 };

TEST(FormatTest, CompositeItems) {
  struct Case {
    std::string got;
    const char* expected;
  };
  // Widths count digits and not the sign, so D3 turns -7 into "-007". In "{{{0}}}" the outer pairs
  // become single braces around the value, giving "{1}". F120 yields one digit, the point and 120
  // decimals, 122 characters in all. G3 switches to an exponent for 12345.678 because three digits
  // cannot reach its units.
  const Case cases[] = {
      {Format("{0}-{1:D3}", "RUV", 7), "RUV-007"},
      {Format("{0:D2}:{1:D2}", 5, 30), "05:30"},
      {Format("{0:D}", -42), "-42"},
      {Format("{0:D3}", -7), "-007"},
      {Format("{0:F2}", 3.14159), "3.14"},
      {Format("{0:F2}", 2.675), "2.67"},  // the binary value is below 2.675
      {Format("{0:F0}", 7), "7"},
      {Format("{0:P2}", 0.4567), "45.67%"},
      {Format("{0:N0}", 1234567), "1,234,567"},
      {Format("{0:x2}", 10), "0a"},
      {Format("{0:X}", 255), "FF"},
      {Format("{0} {1}", true, false), "True False"},
      {Format("{0}", 0.1), "0.1"},
      {Format("{0}", 1.5f), "1.5"},
      {Format("{0}", 1e20), "1E+20"},
      {Format("{0}", 0.00001), "1E-05"},
      {Format("{0}", 123456.0), "123456"},
      {Format("{{{0}}}", 1), "{1}"},
      {Format("[{0,5}][{0,-5}]", 42), "[   42][42   ]"},
      {Format("{0:0.00}", 1.5), "1.50"},
      {Format("{0:00}", 3), "03"},
      {Format("{0:#,##0}", 1234), "1,234"},
      {Format("{0}", Suit::Bamboo), "Bamboo"},
      {Format("{0}", Plain::A), "4"},
      {Format("{0}", nullptr), ""},
      {Format("{0}", static_cast<uint64_t>(18446744073709551615ull)), "18446744073709551615"},
      {Format("{0}", INT64_MIN), "-9223372036854775808"},
      {Format("{0}|{1:D3}|{2:F2}|{3:P2}", "Level", 7, 2.5, 0.125), "Level|007|2.50|12.50%"},
      {Format("{1:D3}-{0}", "RUV", 12), "012-RUV"},
      {Format("{0:F2}", -1.005), "-1.00"},  // the binary value is above -1.005
      {Format("{0:F1}", 0.25), "0.2"},      // an exact tie goes to the even digit
      {Format("{0:P0}", 0.5f), "50%"},
      // Negative integers in hexadecimal keep their own width.
      {Format("{0:X}", -1), "FFFFFFFF"},
      {Format("{0:x}", static_cast<int8_t>(-2)), "fe"},
      {Format("{0:X4}", static_cast<int16_t>(-1)), "FFFF"},
      {Format("{0:X}", static_cast<int64_t>(-1)), "FFFFFFFFFFFFFFFF"},
      // Precisions of more than two digits are standard formats too.
      {Format("{0:D12}", 42), "000000000042"},
      {Format("{0:F120}", 1.0).size() == 122 ? "ok" : "short", "ok"},
      {Format("{0:G3}", 12345.678), "1.23E+04"},
      {Format("{0:G4}", 0.5), "0.5"},
      {Format("{0:g2}", 0.000012), "1.2e-05"},
      // A named enumeration writes its name, or its number for "D" and "X".
      {Format("{0:D2}", Suit::Bamboo), "01"},
      {Format("{0:X}", Suit::Bamboo), "00000001"},
      {Format("{0:x}", Wind::East), "0a"},
      {Format("{0:G}", Wind::East), "East"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, MalformedFormatsNeverThrowAndStayReadable) {
  struct Case {
    std::string got;
    const char* expected;
  };
  // Must exist before the table, since the Format calls run while the table is being built.
  platform::LogCapture capture;
  // An item that cannot be resolved stays as written, while a format that does not suit its value
  // is ignored and the plain value appears. In "{0{1}" the first brace never closes properly, so
  // "{0" is kept as text and {1} still becomes 2.
  const Case cases[] = {
      {Format("{5}", 1), "{5}"},
      {Format("{", 1), "{"},
      {Format("a } b", 1), "a } b"},
      {Format("{0:Q}", 3), "3"},
      {Format("{x}", 1), "{x}"},
      {Format("{0", 1), "{0"},
      {Format("{0{1}", 1, 2), "{02"},
      {Format("{0:D3}", 1.5), "1.5"},  // D is for integers only
      {Format("{0:P2}", "text"), "text"},
      {Format("{0:Q}", 2.5), "2.5"},
      {Format("{0:Q}", "name"), "name"},
      {Format("}", 1), "}"},
      {Format("{-1}", 1), "{-1}"},
      {Format("{0,}", 1), "{0,}"},
      {Format("{1} and {0}", "a"), "{1} and a"},
      {Format("Score {0} of {", 10), "Score 10 of {"},
      {Format("{99999999999999999999}", 1), "{99999999999999999999}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_GE(capture.Count(platform::LogLevel::Error), 1);

  // One line per broken text, however many faults it has.
  capture.Clear();
  // Three faults in one text: two indexes without an argument and a brace left open.
  Format("{5} {6} {", 1);
  EXPECT_EQ(capture.Count(platform::LogLevel::Error), 1);
}

}  // namespace
}  // namespace tc
