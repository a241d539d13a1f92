/*
 * Checks the conversion of infix expressions to postfix and the validation that goes with it.
 * Tokens are separated by single blanks, and an operator or bracket counts only when it stands
 * alone. A stray closing bracket is logged and skipped, while a missing operand makes the result
 * empty. Validation reports the same faults as a message.
 */
#include "runtime/ExpressionParsingUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Log.h"

namespace tc {
namespace {

using platform::LogCapture;
using platform::LogLevel;

TEST(ExpressionParsingUtilsTest, ConvertsInfixToPostfix) {
  struct Case {
    const char* infix;
    const char* postfix;
  };
  // Equal operators group to the left, so "a - b - c" means (a - b) - c. "!" binds tighter than
  // "&" and stacks, so "! ! a" gives "a ! !". Without blanks, "a&b" is a single operand.
  const Case cases[] = {
      {"a & b | c", "a b & c |"},
      {"a | b & c", "a b c & |"},
      {"! ( a | b ) & c", "a b | ! c &"},
      {"a & ! b", "a b ! &"},
      {"a - b - c", "a b - c -"},
      {"a ^ b ^ c", "a b ^ c ^"},
      {"! ! a", "a ! !"},
      {"! ! a & ! b", "a ! ! b ! &"},
      {"! a & b", "a ! b &"},
      {"( ( a | b ) & ( c | ! d ) ) | e", "a b | c d ! | & e |"},
      {"a * ( b + c ) / d", "a b c + * d /"},
      {"a&b", "a&b"},
      {"a  & b", "a  b &"},  // two blanks make an empty operand
      {"", ""},
      {"tag_1", "tag_1"},
      {"( a", "a ("},  // an unclosed bracket is not reported: it stands in the output
      {"a & ( b", "a b ( &"},
  };
  // One capture spans the whole table, so a log line from any of these inputs fails the test.
  LogCapture capture;
  for (const auto& c : cases) {
    EXPECT_EQ(ExpressionParsingUtils::InfixToReversePolishNotation(c.infix), c.postfix) << c.infix;
    std::string error;
    EXPECT_TRUE(ExpressionParsingUtils::ValidateExpression(c.infix, error)) << c.infix << ": " << error;
  }
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(ExpressionParsingUtilsTest, BadExpressionsGiveAMessage) {
  struct Case {
    const char* infix;
    const char* postfix;  // what the conversion still returns
    const char* error;
  };
  // In postfix order "a & !" reads a ! &: "!" takes the only operand and "&" is left short, so the
  // message names "&".
  const Case cases[] = {
      {"a )", "a", "Invalid brackets order"},
      {") a & ( b", "a b ( &", "Invalid brackets order"},
      {"a &", "", "Operator \"&\" is missing an operand in \"a &\""},
      {"& a", "", "Operator \"&\" is missing an operand in \"& a\""},
      {"!", "", "Operator \"!\" is missing an operand in \"!\""},
      {"a & !", "", "Operator \"&\" is missing an operand"},
      {"( a | ) & b", "", "Operator \"|\" is missing an operand"},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    EXPECT_EQ(ExpressionParsingUtils::InfixToReversePolishNotation(c.infix), c.postfix) << c.infix;
    // A lower bound, because the number of log lines per expression is not fixed here.
    EXPECT_GE(capture.Count(LogLevel::Error), 1) << c.infix;
    std::string error;
    EXPECT_FALSE(ExpressionParsingUtils::ValidateExpression(c.infix, error)) << c.infix;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.infix << ": " << error;
  }
  LogCapture capture;
  ExpressionParsingUtils::InfixToReversePolishNotation("a ) )");
  EXPECT_EQ(capture.Count(LogLevel::Error), 2);  // once per stray bracket
}

}  // namespace
}  // namespace tc
