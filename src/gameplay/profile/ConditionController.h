#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/profile/ConditionDesc.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "runtime/ConditionBase.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// What building an expression gave. Empty (no text, or blanks only) means there is no rule;
// invalid means the rule is broken and must never count as satisfied.
struct ExpressionBuild {
  enum class Status { Empty, Built, Invalid };
  Status status = Status::Empty;
  std::unique_ptr<ConditionBase> root;
  std::string error;  // the one error logged for an invalid expression
};

// Turns condition expressions into live condition trees. Tokens are separated by single
// blanks; "!" binds tighter than "&", which binds tighter than "|"; every other token is a tag
// naming one descriptor.
class ConditionBuilder : public IConditionController {
 public:
  // Null when the expression is empty or invalid.
  std::unique_ptr<ConditionBase> CreateExpression(std::string_view expression,
                                                  const ConditionDescs& conditions,
                                                  ConditionBase::ChangeCallback callback) override;

  static ExpressionBuild Build(std::string_view expression,
                               const std::vector<const ConditionDesc*>& conditions,
                               ConditionBase::ChangeCallback callback);
  static ExpressionBuild Build(std::string_view expression,
                               const std::vector<ConditionDesc>& conditions,
                               ConditionBase::ChangeCallback callback);
  static std::unique_ptr<ConditionBase> CreateExpression(const ExpressionDesc& desc,
                                                         ConditionBase::ChangeCallback callback);
  // One leaf, never null, with no callback.
  static std::unique_ptr<ConditionBase> CreateCondition(const ConditionDesc& desc);
};

// A scene object's condition: raises onChanged once when it starts and on every change.
// Without a built condition (an empty or broken expression) it never raises.
class ConditionController : public platform::Component {
 public:
  std::vector<ConditionDesc> conditions;
  std::string expression = "A";
  BoolEvent onChanged;

  ~ConditionController() override;
  void Serialize(platform::Archive& a) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  const ConditionBase* ConditionOrNull() const { return conditionOrNull_.get(); }

 private:
  void OnConditionUpdated(bool completed) { onChanged.Invoke(completed); }
  void Dispose();

  std::unique_ptr<ConditionBase> conditionOrNull_;
};

}  // namespace tc
