#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tc {

// A curve authored as keys of time and value, evaluated between keys as a cubic Hermite
// segment with the keys' tangents, and held at the end values outside them. Stands in for
// the engine's curve in settings records.
struct Keyframe {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;
  float outTangent = 0.f;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // One key: the same value everywhere.
  static AnimationCurve Constant(float value);

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  // 0 without keys.
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
};

// Keys as [{"time", "value", "inTangent", "outTangent"}] in time order. A key without
// tangents gets the slopes of its neighbouring segments, so keys given as time and value
// alone make straight segments.
void to_json(nlohmann::json& j, const AnimationCurve& curve);
void from_json(const nlohmann::json& j, AnimationCurve& curve);

}  // namespace tc
