#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "events/Liveness.h"
#include "platform/engine/Vector.h"

namespace tc::platform {

class Transform;
class TweenClock;

// An ease as the game's easing equations give it: start, end and progress to a value.
using TweenEase = float (*)(float start, float end, float value);
float LinearEase(float start, float end, float value);

enum class PathType : uint8_t { Linear, CatmullRom };
enum class RotateMode : uint8_t { Fast, FastBeyond360 };

// One value moving over time. Made by the factories below on a clock; the clock advances it
// and drops it when it is over or its target object is gone (then without callbacks).
class Tween {
 public:
  Tween& SetEase(TweenEase ease);
  Tween& SetDelay(float seconds);
  Tween& OnStart(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  // Kept on its clock after completion until killed (default: removed).
  Tween& SetAutoKill(bool autoKill);

  // Stops it; with `complete` it jumps to its end and runs the completion first.
  void Kill(bool complete = false);
  bool IsActive() const { return !killed_; }
  bool IsComplete() const { return completed_; }
  float Elapsed() const { return static_cast<float>(elapsed_); }
  float Duration() const { return duration_; }

 private:
  friend class TweenClock;
  friend struct TweenFactory;
  using Apply = std::function<void(float eased, float linear)>;

  // Returns false once it should leave the clock.
  bool Step(float seconds);

  Apply apply_;
  LifeToken target_;
  TweenEase ease_ = &LinearEase;
  float duration_ = 0.f;
  float delay_ = 0.f;
  double elapsed_ = 0.0;  // many small steps must add up to the duration exactly
  bool started_ = false;
  bool completed_ = false;
  bool killed_ = false;
  bool autoKill_ = true;
  std::function<void()> onStart_;
  std::function<void()> onComplete_;
};

using TweenPtr = std::shared_ptr<Tween>;

// A group of tweens advanced together by seconds of one clock. The engine's clock follows the
// frame's scaled time; others follow a time source read once per frame (the game clocks,
// which hold still while paused).
class TweenClock {
 public:
  // A clock read from `nowMs` (milliseconds); the engine advances it every frame.
  explicit TweenClock(std::function<int64_t()> nowMs = nullptr);
  ~TweenClock();
  TweenClock(const TweenClock&) = delete;
  TweenClock& operator=(const TweenClock&) = delete;

  // The clock of the engine's frame time.
  static TweenClock& Engine();

  void Add(TweenPtr tween);
  // Moves every tween on by `seconds`.
  void Advance(float seconds);
  size_t Count() const { return tweens_.size(); }
  void KillAll();

  // Every clock with a time source reads it and advances (the engine calls this each frame).
  static void AdvanceAll(float engineSeconds);

 private:
  std::function<int64_t()> nowMs_;
  int64_t last_ = -1;
  std::vector<TweenPtr> tweens_;
};

// The tweens the game uses. Durations are seconds of the clock they run on.
struct TweenFactory {
  // The transform's world position through `points` (the first is where it starts).
  static TweenPtr Path(Transform& target, std::vector<Vector3> points, float duration,
                       PathType type = PathType::CatmullRom, int resolution = 10,
                       TweenClock& clock = TweenClock::Engine());
  // The local scale pushed by `punch` and back: `vibrato` swings, each swing `elasticity` of
  // the one before in the opposite direction.
  static TweenPtr PunchScale(Transform& target, Vector3 punch, float duration, int vibrato = 10,
                             float elasticity = 1.f, TweenClock& clock = TweenClock::Engine());
  // The local turn (z, degrees) to `endAngles.z`; FastBeyond360 turns the whole way, even a
  // full circle.
  static TweenPtr Rotate(Transform& target, Vector3 endAngles, float duration,
                         RotateMode mode = RotateMode::Fast,
                         TweenClock& clock = TweenClock::Engine());
  // Any float from `from` to `to`; `life` ends it when its owner goes.
  static TweenPtr Float(float from, float to, float duration, std::function<void(float)> set,
                        LifeToken life = {}, TweenClock& clock = TweenClock::Engine());
};

// A point along a Catmull-Rom spline through `points` at arc-length fraction `t` (0..1),
// measured with `resolution` samples per segment.
class CatmullRomPath {
 public:
  CatmullRomPath(std::vector<Vector3> points, PathType type, int resolution);
  Vector3 At(float t) const;
  float Length() const { return length_; }

  // The uniform Catmull-Rom segment from b to c (u from 0 to 1), a and d its outer points.
  static Vector3 SegmentPoint(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float u);

 private:
  Vector3 Segment(size_t i, float u) const;
  std::vector<Vector3> points_;
  PathType type_;
  std::vector<float> distances_;                   // cumulative, per sample
  std::vector<std::pair<size_t, float>> samples_;  // segment and parameter per sample
  float length_ = 0.f;
};

}  // namespace tc::platform
