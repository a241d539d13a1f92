#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/level/CaseId.h"
#include "platform/engine/Archive.h"

namespace tc {

// One level: its case and its 0-based position across the whole case. In JSON it is
// {"caseId": <case number>, "index": <n>}.
struct LevelId {
  CaseId caseId = CaseId::None;
  int32_t index = -1;

  constexpr LevelId() = default;
  constexpr LevelId(CaseId c, int32_t i) : caseId(c), index(i) {}

  static constexpr LevelId None() { return {}; }

  friend constexpr bool operator==(const LevelId&, const LevelId&) = default;

  // index + caseId * 19999 in 32-bit arithmetic, wrapping like the stored keys expect.
  int32_t Hash() const {
    const uint32_t h = static_cast<uint32_t>(index) + static_cast<uint32_t>(caseId) * 19999u;
    return static_cast<int32_t>(h);
  }

  void Serialize(platform::Archive& a) { a.Field("caseId", caseId).Field("index", index); }
};

// "RUV-001" for the first level of RUV; "CT-CT003-001"; three digits are a minimum width.
std::string ToString(const LevelId& id);

}  // namespace tc

template <>
struct std::hash<tc::LevelId> {
  size_t operator()(const tc::LevelId& id) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(id.Hash()));
  }
};
