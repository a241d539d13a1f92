#include "runtime/Format.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Log.h"

namespace tc {
namespace {

enum class Suit { Bamboo = 1 };
std::string ToString(Suit) { return "Bamboo"; }
enum class Plain { A = 4 };

TEST(FormatTest, CompositeItems) {
  struct Case {
    std::string got;
    const char* expected;
  };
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
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, MalformedFormatsNeverThrowAndStayReadable) {
  struct Case {
    std::string got;
    const char* expected;
  };
  platform::LogCapture capture;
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
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_GE(capture.Count(platform::LogLevel::Error), 1);
}

}  // namespace
}  // namespace tc
