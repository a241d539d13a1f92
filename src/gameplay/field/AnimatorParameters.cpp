#include "gameplay/field/AnimatorParameters.h"

#include <deque>
#include <functional>
#include <unordered_map>

namespace tc {

namespace {

// Every name interned so far; a name keeps its number for the life of the process. The deque
// keeps each name where it is as the table grows: the map's keys view them.
struct NameTable {
  std::deque<std::string> names;
  std::unordered_map<std::string_view, int32_t> ids;
};

NameTable& Names() {
  static NameTable table;
  return table;
}

}  // namespace

int32_t AnimatorParameters::Id::Intern(std::string_view name) {
  NameTable& table = Names();
  if (const auto it = table.ids.find(name); it != table.ids.end()) return it->second;
  const auto id = static_cast<int32_t>(table.names.size());
  const std::string& kept = table.names.emplace_back(name);
  table.ids.emplace(kept, id);
  return id;
}

const std::string& AnimatorParameters::Id::Name() const {
  return Names().names[static_cast<size_t>(value_)];
}

AnimatorParameters::Param& AnimatorParameters::Get(Id id) {
  if (Param* p = FindIn(*this, id)) return *p;
  // A tile's view holds about a dozen looks: one allocation instead of a growing list.
  if (params_.empty()) params_.reserve(12);
  params_.push_back(Param{id});
  return params_.back();
}

bool AnimatorParameters::GetBool(Id id) const {
  const Param* p = FindIn(*this, id);
  return p && p->value != 0;
}

void AnimatorParameters::SetBool(Id id, bool value) { Get(id).value = value; }

int32_t AnimatorParameters::GetInteger(Id id) const {
  const Param* p = FindIn(*this, id);
  return p ? p->value : 0;
}

void AnimatorParameters::SetInteger(Id id, int32_t value) { Get(id).value = value; }

void AnimatorParameters::SetTrigger(Id id) {
  Param& p = Get(id);
  if (!p.triggered) ++pendingTriggers_;
  p.triggered = true;
  ++p.fired;
}

void AnimatorParameters::ResetTrigger(Id id) {
  Param* p = FindIn(*this, id);
  if (!p || !p->triggered) return;
  p->triggered = false;
  --pendingTriggers_;
}

bool AnimatorParameters::IsTriggerSet(Id id) const {
  const Param* p = FindIn(*this, id);
  return p && p->triggered;
}

bool AnimatorParameters::ConsumeTrigger(Id id) {
  if (pendingTriggers_ == 0) return false;
  Param* p = FindIn(*this, id);
  if (!p || !p->triggered) return false;
  p->triggered = false;
  --pendingTriggers_;
  return true;
}

int32_t AnimatorParameters::TriggerCount(Id id) const {
  const Param* p = FindIn(*this, id);
  return p ? p->fired : 0;
}

}  // namespace tc
