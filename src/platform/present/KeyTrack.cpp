/*
 * Keeps keys in two parallel arrays, one time and width_ values per key, and blends between the
 * two keys around a requested time. ReadFrom checks parsed data and feeds it to Add, WriteTo turns
 * the arrays back into JSON, and Evaluate depends on the times never going down.
 */
#include "platform/present/KeyTrack.h"

#include <algorithm>

namespace tc::platform {

void KeyTrack::Evaluate(float time, float* out) const {
  // Without keys, out keeps its old contents.
  if (times_.empty()) return;
  const auto w = static_cast<size_t>(width_);
  if (time <= times_.front() || times_.size() == 1) {
    std::copy_n(values_.begin(), w, out);
    return;
  }
  if (time >= times_.back()) {
    std::copy_n(values_.end() - static_cast<long>(w), w, out);
    return;
  }
  // Finds the first key later than time, so i is the last one at or before it; the early returns
  // guarantee that i + 1 exists. With keys at 0, 2 and 4, time 3 gives i = 1 and k = 0.5.
  const auto it = std::upper_bound(times_.begin(), times_.end(), time);
  const auto i = static_cast<size_t>(it - times_.begin()) - 1;
  const float t0 = times_[i];
  const float t1 = times_[i + 1];
  const float k = step_ || t1 <= t0 ? 0.f : (time - t0) / (t1 - t0);
  for (size_t c = 0; c < w; ++c) {
    const float a = values_[i * w + c];
    const float b = values_[(i + 1) * w + c];
    out[c] = a + (b - a) * k;
  }
}

void KeyTrack::Add(float time, std::vector<float> values) {
  if (width_ == 0) width_ = static_cast<int>(values.size());
  // The first key sets the width; later ones are cut or filled up with zeros to fit.
  values.resize(static_cast<size_t>(width_));
  times_.push_back(time);
  values_.insert(values_.end(), values.begin(), values.end());
}

void KeyTrack::ReadFrom(const Json& j, const ReadSite& site) {
  const Json* keys = &j;
  // Built apart and moved over this track at the end, so no old keys or step flag survive.
  KeyTrack read;
  FieldPath keysPath{site.path, "keys"};
  ReadSite at = site;
  if (j.is_object()) {
    Archive a(j, site);
    a.Field("step", read.step_);
    keys = a.Raw("keys");
    if (!keys) site.Fail("missing \"keys\"");
    at = site.Child(keysPath);
  }
  if (!keys->is_array() || keys->empty()) at.Fail("expected an array of keys");
  for (size_t i = 0; i < keys->size(); ++i) {
    const FieldPath item{at.path, {}, static_cast<int>(i)};
    const ReadSite k = at.Child(item);
    std::vector<float> v;
    ReadValue((*keys)[i], v, k);
    if (v.size() < 2) k.Fail("expected [time, value, ...]");
    if (read.width_ != 0 && static_cast<int>(v.size()) - 1 != read.width_) {
      k.Fail("every key needs the same number of values");
    }
    // Equal times pass and make a jump.
    if (!read.times_.empty() && v[0] < read.times_.back()) k.Fail("keys must be in time order");
    const float t = v[0];
    v.erase(v.begin());
    read.Add(t, std::move(v));
  }
  *this = std::move(read);
}

void KeyTrack::WriteTo(Json& j) const {
  Json keys = Json::array();
  const auto w = static_cast<size_t>(width_);
  for (size_t i = 0; i < times_.size(); ++i) {
    Json key = Json::array({times_[i]});
    for (size_t c = 0; c < w; ++c) key.push_back(values_[i * w + c]);
    keys.push_back(std::move(key));
  }
  j = Json::object();
  j["keys"] = std::move(keys);
  if (step_) j["step"] = true;
}

}  // namespace tc::platform
