#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

// The named parameters a view's animator state machine is driven by: bools and integers
// keep their value, a trigger stays set until the state machine consumes it. What each state
// looks like belongs to the presentation side, which reads these.
class AnimatorParameters {
 public:
  bool GetBool(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  int32_t GetInteger(std::string_view name) const;
  void SetInteger(std::string_view name, int32_t value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  // Reads and clears a trigger, as the state machine does when it takes the transition.
  bool ConsumeTrigger(std::string_view name);
  // Times a trigger was set since the view was made.
  int32_t TriggerCount(std::string_view name) const;
  // Whether any trigger waits to be consumed: views poll every frame, and almost never find one.
  bool AnyTriggerSet() const { return pendingTriggers_ > 0; }

 private:
  struct Param {
    std::string name;
    int32_t value = 0;
    bool triggered = false;
    int32_t fired = 0;
  };
  template <class Self>
  static auto* FindIn(Self& self, std::string_view name) {
    for (auto& p : self.params_) {
      if (p.name == name) return &p;
    }
    return static_cast<decltype(&self.params_.front())>(nullptr);
  }
  Param& Get(std::string_view name);

  std::vector<Param> params_;
  int32_t pendingTriggers_ = 0;
};

}  // namespace tc
