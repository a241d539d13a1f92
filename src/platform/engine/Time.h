#pragma once

namespace tc::platform {

// The engine's time readings, as the frame loop last set them. During a fixed step `time` and
// `deltaTime` read the fixed-step values. Everything in seconds; `time` runs at `timeScale`.
struct Time {
  static inline float time = 0.f;
  static inline float deltaTime = 0.f;
  static inline float unscaledTime = 0.f;
  static inline float unscaledDeltaTime = 0.f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float timeScale = 1.f;
  static inline double realtimeSinceStartup = 0.0;
  static inline long frameCount = 0;
  // A frame longer than this counts as this long, so a stall does not pile up fixed steps.
  static inline float maximumDeltaTime = 1.f / 3.f;
  static inline bool inFixedTimeStep = false;

  // Back to the start-up readings (tests).
  static void Reset() {
    time = deltaTime = unscaledTime = unscaledDeltaTime = 0.f;
    fixedDeltaTime = 0.02f;
    timeScale = 1.f;
    realtimeSinceStartup = 0.0;
    frameCount = 0;
    maximumDeltaTime = 1.f / 3.f;
    inFixedTimeStep = false;
  }
};

}  // namespace tc::platform
