/*
 * Parses a text rule into a tree of conditions and drives a component from it. Build drops empty
 * tokens, checks the infix form, converts it to postfix, measures the depth and only then creates
 * leaves and containers on a stack. In the component, Awake builds the tree from the loaded fields
 * and Start reports the first value, so the rule must be in place before Awake. Later values
 * arrive through the callback set on the root until the tree is disposed.
 */
#include "gameplay/profile/ConditionController.h"

#include <algorithm>
#include <utility>

#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/profile/ConditionKinds.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "runtime/ExpressionParsingUtils.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {
namespace {

// Deeper trees would be walked by recursion (evaluation, disposal) that the stack cannot hold;
// no authored rule comes near.
constexpr int kMaxConditionDepth = 1000;
// A rule quoted in an error is cut here, so a huge one cannot flood the log.
constexpr size_t kQuotedExpressionChars = 120;

bool IsBinary(std::string_view t) { return t == "&" || t == "|"; }
bool IsOperatorChar(char c) { return c == '&' || c == '|' || c == '!' || c == '(' || c == ')'; }

// Blanks in a row yield empty tokens, and an empty text yields one empty token. Build relies on
// this to notice doubled blanks and to tell a blank rule from a real one.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (true) {
    const size_t blank = text.find(' ', start);
    tokens.emplace_back(text.substr(start, blank == std::string_view::npos ? blank : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return tokens;
}

// The first match wins, so a later descriptor with the same tag is never reached. Null entries are
// skipped.
const ConditionDesc* FindTag(const std::vector<const ConditionDesc*>& conditions,
                             std::string_view tag) {
  for (const ConditionDesc* desc : conditions) {
    if (desc && desc->conditionTag == tag) return desc;
  }
  return nullptr;
}

// The reason the token list is not a well-formed expression, or empty text.
std::string FindFault(const std::vector<std::string>& tokens,
                      const std::vector<const ConditionDesc*>& conditions) {
  // The scan alternates between waiting for an operand and having one: "(", "!" and tags are legal
  // only while waiting, ")" and the binary operators only after an operand.
  bool expectOperand = true;
  int depth = 0;
  int negations = 0;  // in a row, each nesting the next
  std::string lastOperator;
  for (const std::string& t : tokens) {
    if (t == "(") {
      if (!expectOperand) return Format("\"(\" follows an operand without an operator");
      if (++depth > kMaxConditionDepth) return Format("operators nest deeper than {0}", kMaxConditionDepth);
    } else if (t == ")") {
      if (depth == 0) return Format("\")\" closes no \"(\"");
      if (expectOperand) return Format("\")\" ends a group that lacks an operand");
      --depth;
    } else if (t == "!") {
      if (!expectOperand) return Format("\"!\" follows an operand without an operator");
      if (++negations > kMaxConditionDepth) return Format("operators nest deeper than {0}", kMaxConditionDepth);
      lastOperator = t;
    } else if (IsBinary(t)) {
      if (expectOperand) return Format("operator \"{0}\" lacks its left operand", t);
      expectOperand = true;
      lastOperator = t;
    } else {
      for (char c : t) {
        if (IsOperatorChar(c)) {
          return Format("token \"{0}\" holds an operator; add blanks between tokens", t);
        }
      }
      if (!expectOperand) return Format("tag \"{0}\" follows an operand without an operator", t);
      if (!FindTag(conditions, t)) return Format("no description for tag \"{0}\"", t);
      expectOperand = false;
      // Only a tag ends the run; a parenthesis does not, so "! ( ! A )" counts two negations.
      negations = 0;
    }
  }
  if (expectOperand) return Format("operator \"{0}\" lacks its right operand", lastOperator);
  if (depth > 0) return Format("\"(\" is never closed");
  return {};
}

// Logs the error and returns it with a null root. A caller that looks at the root alone cannot
// tell this from an empty rule; the status can.
ExpressionBuild Invalid(std::string_view expression, const std::string& reason) {
  ExpressionBuild result;
  result.status = ExpressionBuild::Status::Invalid;
  const std::string quoted = expression.size() > kQuotedExpressionChars
                                 ? std::string(expression.substr(0, kQuotedExpressionChars)) + "..."
                                 : std::string(expression);
  result.error = Format("Condition expression \"{0}\" is invalid: {1}", quoted, reason);
  LogTemplate::Error(result.error);
  return result;
}

}  // namespace

ExpressionBuild ConditionBuilder::Build(std::string_view expression,
                                        const std::vector<const ConditionDesc*>& conditions,
                                        ConditionBase::ChangeCallback callback) {
  std::vector<std::string> tokens;
  bool doubleBlank = false;
  for (std::string& t : SplitAtBlanks(expression)) {
    if (t.empty()) {
      doubleBlank = true;
    } else {
      tokens.push_back(std::move(t));
    }
  }
  // Blanks alone are no rule: the status stays Empty, nothing is logged and the callback is
  // dropped.
  if (tokens.empty()) return {};
  // A single tag padded with blanks is accepted without a warning.
  if (doubleBlank && tokens.size() > 1) {
    LogTemplate::WarningFormat("Condition expression \"{0}\" has blanks in a row; read as one",
                               expression);
  }
  if (std::string fault = FindFault(tokens, conditions); !fault.empty()) {
    return Invalid(expression, fault);
  }

  // Rejoined with single blanks, so the converter gets exactly the tokens that were checked.
  std::string normalized;
  for (const std::string& t : tokens) {
    if (!normalized.empty()) normalized += ' ';
    normalized += t;
  }
  const std::string postfix = ExpressionParsingUtils::InfixToReversePolishNotation(normalized);
  // The tree's depth, measured on the postfix without building anything.
  {
    // Mirrors the build stack with numbers: a tag pushes 1, and an operator replaces its operands
    // with the deepest of them plus one. For "A B & !" the stack reads 1, then 1 1, then 2, then
    // 3. The measure is needed besides FindFault because a long chain such as "A | B | C" adds a
    // level per operator without any parenthesis.
    std::vector<int> depths;
    for (const std::string& t : SplitAtBlanks(postfix)) {
      if (t.empty()) continue;
      if (IsBinary(t) || t == "!") {
        const size_t need = t == "!" ? 1 : 2;
        if (depths.size() < need) break;  // reported below, while building
        int deepest = 0;
        for (size_t i = 0; i < need; ++i) {
          deepest = std::max(deepest, depths.back());
          depths.pop_back();
        }
        depths.push_back(deepest + 1);
        if (deepest + 1 > kMaxConditionDepth) {
          return Invalid(expression, Format("operators nest deeper than {0}", kMaxConditionDepth));
        }
      } else {
        depths.push_back(1);
      }
    }
  }
  std::vector<std::unique_ptr<ConditionBase>> stack;
  auto fail = [&](const std::string& reason) {
    // Leaves already built hold handlers on the bus, so the partial tree is disposed before the
    // error is returned.
    for (auto& c : stack) c->Dispose();
    return Invalid(expression, reason);
  };
  for (const std::string& t : SplitAtBlanks(postfix)) {
    if (t.empty()) continue;
    if (IsBinary(t) || t == "!") {
      const size_t need = t == "!" ? 1 : 2;
      if (stack.size() < need) return fail(Format("operator \"{0}\" lacks an operand", t));
      std::vector<std::unique_ptr<ConditionBase>> children;
      for (size_t i = 0; i < need; ++i) {  // right operand first
        children.push_back(std::move(stack.back()));
        stack.pop_back();
      }
      // The reversed order of the children decides which is asked first but not the result, since
      // none of the three operations depends on order.
      const ConditionOperation op = t == "!"   ? ConditionOperation::Not
                                    : t == "&" ? ConditionOperation::And
                                               : ConditionOperation::Or;
      stack.push_back(std::make_unique<ConditionContainer>(std::move(children), op));
    } else {
      const ConditionDesc* desc = FindTag(conditions, t);
      if (!desc) return fail(Format("no description for tag \"{0}\"", t));
      stack.push_back(CreateCondition(*desc));
    }
  }
  if (stack.size() != 1) return fail("operands are left without an operator");
  ExpressionBuild result;
  result.status = ExpressionBuild::Status::Built;
  result.root = std::move(stack.back());
  // Only the root gets the caller's callback; inner nodes already report to their container.
  result.root->SetChangeCallback(std::move(callback));
  return result;
}

ExpressionBuild ConditionBuilder::Build(std::string_view expression,
                                        const std::vector<ConditionDesc>& conditions,
                                        ConditionBase::ChangeCallback callback) {
  // The pointers are needed only while building, because the leaves keep their own copies of the
  // fields they use.
  std::vector<const ConditionDesc*> pointers;
  pointers.reserve(conditions.size());
  for (const ConditionDesc& desc : conditions) pointers.push_back(&desc);
  return Build(expression, pointers, std::move(callback));
}

// Gives up the status and error text, so null covers both an empty and a broken rule; call Build
// where the difference matters.
std::unique_ptr<ConditionBase> ConditionBuilder::CreateExpression(
    std::string_view expression, const ConditionDescs& conditions,
    ConditionBase::ChangeCallback callback) {
  std::vector<const ConditionDesc*> pointers;
  pointers.reserve(conditions.size());
  for (const auto& desc : conditions) pointers.push_back(desc.get());
  return Build(expression, pointers, std::move(callback)).root;
}

std::unique_ptr<ConditionBase> ConditionBuilder::CreateExpression(
    const ExpressionDesc& desc, ConditionBase::ChangeCallback callback) {
  return Build(desc.expression, desc.conditions, std::move(callback)).root;
}

std::unique_ptr<ConditionBase> ConditionBuilder::CreateCondition(const ConditionDesc& desc) {
  return CreateConditionLeaf(desc);
}

ConditionController::~ConditionController() { Dispose(); }

void ConditionController::Serialize(platform::Archive& a) {
  a.Field("expression", expression).Field("onChanged", onChanged);
  if (a.IsReading()) {
    if (const platform::Json* raw = a.Raw("conditions")) {
      try {
        // If reading throws, the assignment does not happen: conditions keeps its earlier value
        // and the error is reported through the archive.
        conditions = ReadConditionDescs(*raw);
      } catch (const std::exception& e) {
        a.Fail("conditions", e.what());
      }
    }
  }
}

void ConditionController::Awake() {
  // The callback captures this, so the tree must not outlive the component; both OnDestroy and the
  // destructor dispose of it.
  conditionOrNull_ = ConditionBuilder::Build(expression, conditions,
                                             [this](bool completed) { OnConditionUpdated(completed); })
                         .root;
}

void ConditionController::Start() {
  if (conditionOrNull_) onChanged.Invoke(conditionOrNull_->Completed());
}

void ConditionController::OnDestroy() { Dispose(); }

void ConditionController::Dispose() {
  // Makes a repeated call harmless, as when the destructor follows OnDestroy.
  if (!conditionOrNull_) return;
  conditionOrNull_->Dispose();
  conditionOrNull_.reset();
}

}  // namespace tc
