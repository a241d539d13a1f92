#pragma once

#include <string>
#include <string_view>

namespace tc {

// Infix to postfix for condition expressions written as blank-separated tokens:
// "! ( a | b ) & c" gives "a b | ! c &". Operators by priority: "!" and "^" 3, "&", "*" and "/"
// 2, "|", "+" and "-" 1; every other token (the empty one too) is an operand. All operators
// group left to right except the prefix "!", which groups to the right ("! ! a" gives "a ! !").
class ExpressionParsingUtils {
 public:
  // A bracket without its partner is logged ("Invalid brackets order") and dropped. An operator
  // short of operands is logged and gives empty text, which builds no condition.
  static std::string InfixToReversePolishNotation(std::string_view expression);

  // True when the expression converts without either error; otherwise false, with the first
  // error in errorMessage. Logs nothing.
  static bool ValidateExpression(std::string_view expression, std::string& errorMessage);
};

}  // namespace tc
