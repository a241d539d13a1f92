/*
 * Evaluates a keyframed curve and converts it to and from JSON. Evaluation relies on keys in
 * ascending time; the constructor takes them as given, while reading from JSON sorts them and
 * fills in absent tangents first.
 */
#include "gameplay/field/AnimationCurve.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace tc {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}

AnimationCurve AnimationCurve::Constant(float value) {
  return AnimationCurve({Keyframe{0.f, value, 0.f, 0.f}});
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.f;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The two checks above leave time strictly inside the curve, so a key exists on either side of
  // it.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float dt = b.time - a.time;
  if (dt <= 0.f) return b.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
  const float h10 = s3 - 2.f * s2 + s;
  const float h01 = -2.f * s3 + 3.f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt. Keys (0,
  // 0) and (2, 4) with tangents of 2 give 1 at time 0.5, on the straight line.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void to_json(nlohmann::json& j, const AnimationCurve& curve) {
  j = nlohmann::json::array();
  for (const Keyframe& k : curve.keys()) {
    j.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent},
                 {"outTangent", k.outTangent}});
  }
}

void from_json(const nlohmann::json& j, AnimationCurve& curve) {
  struct Read {
    Keyframe key;
    // Tells an authored tangent of 0 from an absent one.
    bool hasIn = false;
    bool hasOut = false;
  };
  std::vector<Read> read;
  for (const auto& k : j) {
    Read r;
    r.key.time = k.at("time").get<float>();
    r.key.value = k.at("value").get<float>();
    if (k.contains("inTangent")) {
      r.key.inTangent = k["inTangent"].get<float>();
      r.hasIn = true;
    }
    if (k.contains("outTangent")) {
      r.key.outTangent = k["outTangent"].get<float>();
      r.hasOut = true;
    }
    read.push_back(r);
  }
  // Stable, so keys sharing a time keep their authored order, which decides the values on either
  // side of the jump.
  std::stable_sort(read.begin(), read.end(),
                   [](const Read& a, const Read& b) { return a.key.time < b.key.time; });
  std::vector<Keyframe> keys;
  for (size_t i = 0; i < read.size(); ++i) {
    Keyframe k = read[i].key;
    auto slope = [&](size_t a, size_t b) {
      const float dt = read[b].key.time - read[a].key.time;
      return dt > 0.f ? (read[b].key.value - read[a].key.value) / dt : 0.f;
    };
    // For (0, 0), (2, 4), (3, 4) the middle key gets 2 in and 0 out. The outer tangents of the end
    // keys stay 0, and evaluation does not use them.
    if (!read[i].hasIn && i > 0) k.inTangent = slope(i - 1, i);
    if (!read[i].hasOut && i + 1 < read.size()) k.outTangent = slope(i, i + 1);
    keys.push_back(k);
  }
  curve = AnimationCurve(std::move(keys));
}

}  // namespace tc
