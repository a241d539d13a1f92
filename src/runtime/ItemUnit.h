#pragma once

#include <cstdint>

#include "platform/engine/Archive.h"
#include "runtime/ConsumableType.h"

namespace tc {

// An amount of one consumable: the element of every reward list. Stored as {"type": the
// type's number, "count": n}.
class ItemUnit {
 public:
  ConsumableType type{};
  int32_t count = 0;

  ItemUnit() = default;
  ItemUnit(ConsumableType type, int32_t count) : type(type), count(count) {}

  void Serialize(platform::Archive& a) { a.Field("type", type).Field("count", count); }

  friend bool operator==(const ItemUnit&, const ItemUnit&) = default;
};

}  // namespace tc
