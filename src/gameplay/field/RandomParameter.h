#pragma once

#include <cstddef>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Random.h"
#include "runtime/LogUtils.h"

namespace tc {

// A curve-driven value read by a step or a distance: the curve is resampled into a table
// once the range is known, and every read adds fresh uniform noise of +-dispersion.
class RandomParameter {
 public:
  platform::AnimationCurve curve;
  float dispersion = 0.f;
  std::vector<float> values;

  // A table of length + 1 entries over the whole key range of the curve.
  void InitScale(int length);
  void CalcValues();
  bool Empty() const { return curve.length() == 0; }
  float GetValue(int param) const;

  // GetValue for a run of reads over a table that does not change meanwhile: a plain table
  // lookup when reads draw no noise, GetValue itself otherwise. Reads give what GetValue gives.
  class Reader {
   public:
    explicit Reader(const RandomParameter& p)
        : p_(&p),
          direct_(!p.Empty() && !p.values.empty() &&
                  !(p.dispersion > std::numeric_limits<float>::denorm_min())),
          last_(static_cast<int>(p.values.size()) - 1) {}
    float operator()(int param) const {
      if (!direct_) return p_->GetValue(param);
      return p_->values[static_cast<size_t>(param < 0 ? 0 : param > last_ ? last_ : param)];
    }

   private:
    const RandomParameter* p_;
    bool direct_;
    int last_;
  };

  // A weighted pick: r drawn in [0, sum of weights], the first item whose weight brings r to
  // zero or below, else the last. The weights are all computed, in list order, before r is
  // drawn. An empty list has nothing to give: -1, logged.
  template <class T, class Weight>
  static int ChooseIndex(std::span<const T> items, Weight&& weight) {
    if (items.empty()) {
      LogUtils::LogError("RandomParameter.Choose: nothing to choose from");
      return -1;
    }
    std::vector<float>& weights = Scratch();
    weights.clear();
    float sum = 0.f;
    for (const T& item : items) {
      const float w = static_cast<float>(weight(item));
      weights.push_back(w);
      sum += w;
    }
    float r = platform::Random::Current().Range(0.f, sum);
    for (size_t i = 0; i < weights.size(); ++i) {
      r -= weights[i];
      if (r < std::numeric_limits<float>::denorm_min()) return static_cast<int>(i);
    }
    return static_cast<int>(items.size()) - 1;
  }

  template <class T, class Weight>
  static const T* Choose(std::span<const T> items, Weight&& weight) {
    const int i = ChooseIndex(items, std::forward<Weight>(weight));
    return i < 0 ? nullptr : &items[static_cast<size_t>(i)];
  }

 private:
  static std::vector<float>& Scratch();
};

// {"curve": keys, "dispersion": d}; the table is not stored.
void to_json(nlohmann::json& j, const RandomParameter& p);
void from_json(const nlohmann::json& j, RandomParameter& p);

}  // namespace tc
