/*
 * Gives tests a component that turns the life-cycle calls it receives into lines of text in a
 * shared vector.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace tc::platform::testing {

// Writes every life-cycle step into a journal as "<object>.<step>".
class Probe : public Component {
 public:
  static inline std::vector<std::string>* journal = nullptr;
  // Off by default, because the number of fixed steps depends on frame length and would clutter
  // journals that are about other steps.
  static inline bool noteFixedSteps = false;

 protected:
  void Awake() override { Write("Awake"); }
  void OnEnable() override { Write("OnEnable"); }
  void Start() override { Write("Start"); }
  void Update() override { Write("Update"); }
  void FixedUpdate() override {
    if (noteFixedSteps) Write("FixedUpdate");
  }
  void OnDisable() override { Write("OnDisable"); }
  void OnDestroy() override { Write("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Write(paused ? "Pause" : "Resume"); }

 private:
  void Write(const char* step) {
    // With no journal set, steps are dropped, so a probe may outlive the test's vector.
    if (journal) journal->push_back(GetGameObject().Name() + "." + step);
  }
};

}  // namespace tc::platform::testing
