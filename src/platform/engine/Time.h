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
  // Frames a second the window loop aims at; 0 or less: the game's own pace.
  static inline int targetFrameRate = -1;

  // The window loop's pace: the target when one is set, else `fallback`.
  static int FramesPerSecond(int fallback) { return targetFrameRate > 0 ? targetFrameRate : fallback; }

  // Back to the start-up readings (tests).
  static void Reset() {
    time = deltaTime = unscaledTime = unscaledDeltaTime = 0.f;
    fixedDeltaTime = 0.02f;
    timeScale = 1.f;
    realtimeSinceStartup = 0.0;
    frameCount = 0;
    maximumDeltaTime = 1.f / 3.f;
    inFixedTimeStep = false;
    targetFrameRate = -1;
  }
};

}  // namespace tc::platform
