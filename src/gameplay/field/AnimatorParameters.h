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
  // A parameter's name interned once for the whole process: a tile's looks are read and set
  // many times a frame, so they are found by this number instead of by comparing names.
  class Id {
   public:
    explicit Id(std::string_view name) : value_(Intern(name)) {}
    const std::string& Name() const;
    friend bool operator==(Id, Id) = default;

   private:
    friend class AnimatorParameters;
    static int32_t Intern(std::string_view name);
    int32_t value_;
  };

  bool GetBool(Id id) const;
  void SetBool(Id id, bool value);
  int32_t GetInteger(Id id) const;
  void SetInteger(Id id, int32_t value);
  void SetTrigger(Id id);
  void ResetTrigger(Id id);
  bool IsTriggerSet(Id id) const;
  // Reads and clears a trigger, as the state machine does when it takes the transition.
  bool ConsumeTrigger(Id id);
  // Times a trigger was set since the view was made.
  int32_t TriggerCount(Id id) const;

  // The same by name, for authored names and tools.
  bool GetBool(std::string_view name) const { return GetBool(Id(name)); }
  void SetBool(std::string_view name, bool value) { SetBool(Id(name), value); }
  int32_t GetInteger(std::string_view name) const { return GetInteger(Id(name)); }
  void SetInteger(std::string_view name, int32_t value) { SetInteger(Id(name), value); }
  void SetTrigger(std::string_view name) { SetTrigger(Id(name)); }
  void ResetTrigger(std::string_view name) { ResetTrigger(Id(name)); }
  bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(Id(name)); }
  bool ConsumeTrigger(std::string_view name) { return ConsumeTrigger(Id(name)); }
  int32_t TriggerCount(std::string_view name) const { return TriggerCount(Id(name)); }

  // Whether any trigger waits to be consumed: views poll every frame, and almost never find one.
  bool AnyTriggerSet() const { return pendingTriggers_ > 0; }

 private:
  struct Param {
    Id id;
    int32_t value = 0;
    bool triggered = false;
    int32_t fired = 0;
  };
  template <class Self>
  static auto* FindIn(Self& self, Id id) {
    for (auto& p : self.params_) {
      if (p.id == id) return &p;
    }
    return static_cast<decltype(&self.params_.front())>(nullptr);
  }
  Param& Get(Id id);

  std::vector<Param> params_;
  int32_t pendingTriggers_ = 0;
};

}  // namespace tc
