// Composite formats with one argument of every kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "runtime/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  // The input serves as the format itself; the nine arguments are fixed, from 42 at index 0 to the
  // null at index 8.
  const std::string_view text = fuzz::Text(data, size);
  (void)Format(text, 42, -7, 3.5f, -2.25, "text", true, static_cast<uint8_t>(200),
               static_cast<int64_t>(-9000000000LL), nullptr);
  // The first line becomes the specifier for single values; without a line break it is the whole
  // input.
  const auto [spec, rest] = fuzz::SplitFirstLine(text);
  (void)FormatValue(FormatArg(-12345), spec);
  (void)FormatValue(FormatArg(1.0 / 3.0), spec);
  (void)FormatValue(FormatArg(static_cast<uint16_t>(65535)), spec);
  return 0;
}
