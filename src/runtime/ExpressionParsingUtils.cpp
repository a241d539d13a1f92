#include "runtime/ExpressionParsingUtils.h"

#include <vector>

#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

constexpr std::string_view kBracketsError = "Invalid brackets order";

// 0 for an operand, else the operator's priority.
int Priority(std::string_view token) {
  if (token == "!" || token == "^") return 3;
  if (token == "&" || token == "*" || token == "/") return 2;
  if (token == "|" || token == "+" || token == "-") return 1;
  return 0;
}

int Arity(std::string_view token) { return token == "!" ? 1 : 2; }

struct Conversion {
  std::vector<std::string_view> output;
  std::vector<std::string> errors;
  bool complete = true;  // every operator found its operands
};

Conversion Convert(std::string_view expression) {
  Conversion result;
  std::vector<std::string_view> stack;
  size_t start = 0;
  for (;;) {
    const size_t blank = expression.find(' ', start);
    const std::string_view token =
        expression.substr(start, blank == std::string_view::npos ? blank : blank - start);
    if (token == "(") {
      stack.push_back(token);
    } else if (token == ")") {
      while (!stack.empty() && stack.back() != "(") {
        result.output.push_back(stack.back());
        stack.pop_back();
      }
      if (stack.empty()) {
        result.errors.emplace_back(kBracketsError);
      } else {
        stack.pop_back();
      }
    } else if (const int priority = Priority(token); priority > 0) {
      // "(" waits with priority 0, so nothing moves it out. A prefix "!" must not move out an
      // earlier "!" that is still waiting for its operand.
      const bool rightToLeft = token == "!";
      while (!stack.empty() && stack.back() != "(") {
        const int top = Priority(stack.back());
        if (top < priority || (rightToLeft && top == priority)) break;
        result.output.push_back(stack.back());
        stack.pop_back();
      }
      stack.push_back(token);
    } else {
      result.output.push_back(token);
    }
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  // An unclosed "(" goes out with the rest and stands in the output as a token of its own.
  while (!stack.empty()) {
    result.output.push_back(stack.back());
    stack.pop_back();
  }

  // Walk the postfix as its evaluator will and make sure no operator runs short.
  int depth = 0;
  for (const std::string_view token : result.output) {
    if (Priority(token) == 0) {
      ++depth;
      continue;
    }
    if (depth < Arity(token)) {
      result.errors.push_back(Format("Operator \"{0}\" is missing an operand in \"{1}\"", token,
                                     expression));
      result.complete = false;
      break;
    }
    depth -= Arity(token) - 1;
  }
  return result;
}

}  // namespace

std::string ExpressionParsingUtils::InfixToReversePolishNotation(std::string_view expression) {
  const Conversion conversion = Convert(expression);
  for (const auto& error : conversion.errors) LogTemplate::Error(error);
  if (!conversion.complete) return "";
  std::string text;
  for (size_t i = 0; i < conversion.output.size(); ++i) {
    if (i > 0) text += ' ';
    text += conversion.output[i];
  }
  return text;
}

bool ExpressionParsingUtils::ValidateExpression(std::string_view expression,
                                                std::string& errorMessage) {
  const Conversion conversion = Convert(expression);
  if (conversion.errors.empty()) return true;
  errorMessage = conversion.errors.front();
  return false;
}

}  // namespace tc
