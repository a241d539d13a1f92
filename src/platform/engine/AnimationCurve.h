#pragma once

#include <vector>

#include "platform/engine/Archive.h"

namespace tc::platform {

// One key of a curve: a value at a time, with the slopes the curve leaves and enters it by.
struct Keyframe {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;
  float outTangent = 0.f;

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// A curve of keys, evaluated between two keys as a cubic Hermite segment with their tangents
// and held at the end values outside them. An infinite tangent makes the segment a step.
// Keys are kept in time order.
//
// In data: [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 0}, ...]. A key without a
// tangent gets the slope towards its neighbour, so keys of time and value alone make straight
// segments.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // One key: the same value everywhere.
  static AnimationCurve Constant(float value);

  const std::vector<Keyframe>& keys() const { return keys_; }
  void SetKeys(std::vector<Keyframe> keys);
  int length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const { return keys_[static_cast<size_t>(index)]; }
  // Adds a key with flat tangents; its index, or -1 when a key already sits at that time.
  int AddKey(float time, float value);
  // Replaces key `index` and keeps the order; the key's new index.
  int MoveKey(int index, const Keyframe& key);

  // 0 without keys.
  float Evaluate(float time) const;

  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const;

 private:
  std::vector<Keyframe> keys_;
};

// For code that reads JSON with nlohmann's get_to; malformed keys throw DataError.
void to_json(Json& j, const AnimationCurve& curve);
void from_json(const Json& j, AnimationCurve& curve);

}  // namespace tc::platform
