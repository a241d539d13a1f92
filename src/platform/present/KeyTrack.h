#pragma once

#include <vector>

#include "platform/engine/Archive.h"

namespace tc::platform {

// Values over time, as data writes them: "keys": [[time, v1, v2, ...], ...] in time order,
// straight segments between keys (or held until the next key with "step"), the end values
// outside them. Animator clips and skeletal animations share it.
class KeyTrack {
 public:
  int Width() const { return width_; }
  bool Empty() const { return times_.empty(); }
  float EndTime() const { return times_.empty() ? 0.f : times_.back(); }

  // Writes Width() values at `time` into `out`.
  void Evaluate(float time, float* out) const;

  void Add(float time, std::vector<float> values);
  // Reads {"keys": [...], "step": bool} or a bare array of keys.
  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const;

 private:
  std::vector<float> times_;
  std::vector<float> values_;  // width_ per key
  int width_ = 0;
  bool step_ = false;
};

}  // namespace tc::platform
