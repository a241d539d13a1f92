// Condition expressions, infix to postfix.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "runtime/ExpressionParsingUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  // Neither call is guarded, so a malformed expression has to come back as an ordinary result; an
  // exception would end the run as a crash.
  const std::string_view text = fuzz::Text(data, size);
  (void)ExpressionParsingUtils::InfixToReversePolishNotation(text);
  std::string error;
  (void)ExpressionParsingUtils::ValidateExpression(text, error);
  return 0;
}
