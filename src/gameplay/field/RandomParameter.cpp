/*
 * Samples a curve into a table so that a whole-number parameter can be looked up, with an optional
 * random spread around the result. InitScale sizes the table and CalcValues fills it; GetValue
 * reads it.
 */
#include "gameplay/field/RandomParameter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "gameplay/field/JsonRead.h"

namespace tc {

void RandomParameter::InitScale(int length) {
  // One entry more than length, so that 0 and length are both valid parameters. For length 4 and
  // keys from time 0 to 1, the five samples lie at 0, 0.25, 0.5, 0.75 and 1.
  values.assign(static_cast<size_t>(std::max(length + 1, 0)), 0.f);
  CalcValues();
}

void RandomParameter::CalcValues() {
  const auto& keys = curve.keys();
  const float t0 = keys.empty() ? 0.f : keys.front().time;
  const float span = keys.empty() ? 0.f : keys.back().time - t0;
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    // A one-entry table has no spread to cover: it holds the curve's start.
    const float offset = n > 1 ? span * static_cast<float>(i) / static_cast<float>(n - 1) : 0.f;
    values[i] = curve.Evaluate(t0 + offset);
  }
}

float RandomParameter::GetValue(int param) const {
  if (Empty()) return 0.f;
  float v;
  if (values.empty()) {
    // Never scaled: read the curve at its start.
    v = curve.Evaluate(curve.keys().front().time);
  } else {
    const int last = static_cast<int>(values.size()) - 1;
    // Parameters outside the table take its first or last entry.
    v = values[static_cast<size_t>(std::clamp(param, 0, last))];
  }
  if (dispersion > std::numeric_limits<float>::denorm_min()) {
    return platform::Random::Current().Range(v - dispersion, v + dispersion);
  }
  return v;
}

// One vector shared by all callers: its contents last only until the next user changes them.
std::vector<float>& RandomParameter::Scratch() {
  static std::vector<float> weights;
  return weights;
}

void to_json(nlohmann::json& j, const RandomParameter& p) {
  j = nlohmann::json{{"curve", p.curve}, {"dispersion", p.dispersion}};
}

void from_json(const nlohmann::json& j, RandomParameter& p) {
  if (j.contains("curve")) j["curve"].get_to(p.curve);
  if (j.contains("dispersion")) fieldjson::ReadNumber(j["dispersion"], p.dispersion);
  // The old samples belong to the previous curve; InitScale must run again to rebuild them.
  p.values.clear();
}

}  // namespace tc
