/*
 * Evaluates trees of conditions and passes change notices up them: a child's callback makes its
 * container notify in turn, and bus leaves start that chain through Changed. Disposal runs the
 * other way, from a container to its children.
 */
#include "gameplay/profile/ConditionContainer.h"

#include <algorithm>
#include <utility>

#include "runtime/CommandReaper.h"
#include "runtime/LogUtils.h"

namespace tc {

ConditionContainer::ConditionContainer(std::vector<std::unique_ptr<ConditionBase>> conditions,
                                       ConditionOperation operation)
    : conditions_(std::move(conditions)), operation_(operation) {
  for (auto& child : conditions_) {
    if (child) child->SetChangeCallback([this](bool) { NotifyChanged(); });
  }
}

bool ConditionContainer::Completed() const {
  // A null child counts as not completed: it fails And, adds nothing to Or and does not spoil Not.
  auto done = [](const std::unique_ptr<ConditionBase>& c) { return c && c->Completed(); };
  switch (operation_) {
    case ConditionOperation::Or:
      return std::any_of(conditions_.begin(), conditions_.end(), done);
    // Without children, And and Not give true while Or gives false.
    case ConditionOperation::And:
      return std::all_of(conditions_.begin(), conditions_.end(), done);
    case ConditionOperation::Not:
      return std::none_of(conditions_.begin(), conditions_.end(), done);
  }
  LogTemplate::WarningFormat("Unknown operation type {0}", static_cast<int32_t>(operation_));
  return false;
}

void ConditionContainer::OnDispose() {
  for (auto& child : conditions_) {
    if (child) child->Dispose();
  }
  conditions_.clear();
}

BusCondition::~BusCondition() { RemoveAll(); }

int& BusCondition::LiveCount() {
  static int count = 0;
  return count;
}

int BusCondition::LiveRegistrations() { return LiveCount(); }

void BusCondition::Changed() {
  // The owner may finish and drop this tree from inside the callback.
  RetireScope scope;
  NotifyChanged();
}

void BusCondition::OnDispose() { RemoveAll(); }

void BusCondition::RemoveAll() {
  for (auto& remove : removers_) {
    remove();
    --LiveCount();
  }
  // Emptying the list makes the destructor's call after Dispose a no-op, so each handler is
  // counted down once.
  removers_.clear();
}

}  // namespace tc
