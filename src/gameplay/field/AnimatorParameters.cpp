#include "gameplay/field/AnimatorParameters.h"

namespace tc {

AnimatorParameters::Param& AnimatorParameters::Get(std::string_view name) {
  if (Param* p = FindIn(*this, name)) return *p;
  // A tile's view holds about a dozen looks: one allocation instead of a growing list.
  if (params_.empty()) params_.reserve(12);
  params_.push_back(Param{std::string(name)});
  return params_.back();
}

bool AnimatorParameters::GetBool(std::string_view name) const {
  const Param* p = FindIn(*this, name);
  return p && p->value != 0;
}

void AnimatorParameters::SetBool(std::string_view name, bool value) { Get(name).value = value; }

int32_t AnimatorParameters::GetInteger(std::string_view name) const {
  const Param* p = FindIn(*this, name);
  return p ? p->value : 0;
}

void AnimatorParameters::SetInteger(std::string_view name, int32_t value) {
  Get(name).value = value;
}

void AnimatorParameters::SetTrigger(std::string_view name) {
  Param& p = Get(name);
  if (!p.triggered) ++pendingTriggers_;
  p.triggered = true;
  ++p.fired;
}

void AnimatorParameters::ResetTrigger(std::string_view name) {
  Param* p = FindIn(*this, name);
  if (!p || !p->triggered) return;
  p->triggered = false;
  --pendingTriggers_;
}

bool AnimatorParameters::IsTriggerSet(std::string_view name) const {
  const Param* p = FindIn(*this, name);
  return p && p->triggered;
}

bool AnimatorParameters::ConsumeTrigger(std::string_view name) {
  if (pendingTriggers_ == 0) return false;
  Param* p = FindIn(*this, name);
  if (!p || !p->triggered) return false;
  p->triggered = false;
  --pendingTriggers_;
  return true;
}

int32_t AnimatorParameters::TriggerCount(std::string_view name) const {
  const Param* p = FindIn(*this, name);
  return p ? p->fired : 0;
}

}  // namespace tc
