/*
 * Keeps keyframes in time order and interpolates between them. The constructor, SetKeys and
 * ReadFrom sort whole lists, while AddKey and MoveKey insert at the sorted place, so Evaluate can
 * find its segment by binary search. JSON reading also fills in tangents the data leaves out, and
 * writing stores all four numbers of a key.
 */
#include "platform/engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tc::platform {

namespace {

void SortKeys(std::vector<Keyframe>& keys) {
  // Stable, so keys that share a time keep their given order, which decides the values on either
  // side of the jump they make.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

AnimationCurve AnimationCurve::Constant(float value) {
  return AnimationCurve({Keyframe{0.f, value, 0.f, 0.f}});
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  SortKeys(keys);
  keys_ = std::move(keys);
}

int AnimationCurve::AddKey(float time, float value) {
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), time,
                                   [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys_.end() && at->time == time) return -1;
  const auto added = keys_.insert(at, Keyframe{time, value, 0.f, 0.f});
  return static_cast<int>(added - keys_.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  // The index must be valid. The old key leaves first so that it does not count in the search:
  // with keys at 0, 1 and 2, moving key 0 to 1.5 returns 1. Unlike AddKey, a time already taken is
  // accepted, and the moved key goes after those there.
  keys_.erase(keys_.begin() + index);
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                   [](float t, const Keyframe& k) { return t < k.time; });
  const auto moved = keys_.insert(at, key);
  return static_cast<int>(moved - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.f;
  // Written as a negation so that a NaN time also ends here, with the first value.
  if (!(time > keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The two checks above put the time strictly between the first and last key, so a key exists on
  // both sides. Among keys sharing a time, the last one starts the segment.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float dt = b.time - a.time;
  if (!(dt > 0.f)) return b.value;
  // A step holds the left value until the time of the right key is reached.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
  const float h10 = s3 - 2.f * s2 + s;
  const float h01 = -2.f * s3 + 3.f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt. From value
  // 0 at time 0 to value 10 at time 2 with flat tangents, time 0.5 gives s = 0.25, h01 = 0.15625
  // and the result 1.5625.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void AnimationCurve::ReadFrom(const Json& j, const ReadSite& site) {
  if (!j.is_array()) site.Fail("expected an array of keys");
  struct Read {
    Keyframe key;
    // Optional, to tell an absent tangent from one written as 0.
    std::optional<float> in;
    std::optional<float> out;
  };
  std::vector<Read> read(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const FieldPath p{site.path, {}, static_cast<int>(i)};
    const ReadSite keySite = site.Child(p);
    if (!j[i].is_object()) keySite.Fail("expected a key with a time and a value");
    if (!j[i].contains("time") || !j[i].contains("value")) {
      keySite.Fail("a key needs a time and a value");
    }
    Archive a(j[i], keySite);
    a.Field("time", read[i].key.time).Field("value", read[i].key.value);
    a.Field("inTangent", read[i].in).Field("outTangent", read[i].out);
  }
  // Sorting comes before the slopes, since neighbours are meant in time, not in the order of the
  // data.
  std::stable_sort(read.begin(), read.end(),
                   [](const Read& a, const Read& b) { return a.key.time < b.key.time; });
  auto slope = [&](size_t a, size_t b) {
    const float dt = read[b].key.time - read[a].key.time;
    return dt > 0.f ? (read[b].key.value - read[a].key.value) / dt : 0.f;
  };
  std::vector<Keyframe> keys;
  keys.reserve(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    Keyframe k = read[i].key;
    // Keys (0, 1) and (2, 5) without tangents both get slope 2 on the side they share, a straight
    // line; the outer sides get 0.
    k.inTangent = read[i].in ? *read[i].in : (i > 0 ? slope(i - 1, i) : 0.f);
    k.outTangent = read[i].out ? *read[i].out : (i + 1 < read.size() ? slope(i, i + 1) : 0.f);
    keys.push_back(k);
  }
  // Assigned last, so a key that throws leaves the curve as it was.
  keys_ = std::move(keys);
}

void AnimationCurve::WriteTo(Json& j) const {
  j = Json::array();
  for (const Keyframe& k : keys_) {
    j.push_back({{"time", k.time},
                 {"value", k.value},
                 {"inTangent", k.inTangent},
                 {"outTangent", k.outTangent}});
  }
}

void to_json(Json& j, const AnimationCurve& curve) { curve.WriteTo(j); }

void from_json(const Json& j, AnimationCurve& curve) { curve.ReadFrom(j, ReadSite{"curve"}); }

}  // namespace tc::platform
