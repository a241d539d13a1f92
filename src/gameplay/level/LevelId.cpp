#include "gameplay/level/LevelId.h"

#include <algorithm>

#include "runtime/Format.h"

namespace tc {

std::string ToString(const LevelId& id) {
  std::string text = Format("{0}-{1:D3}", id.caseId, static_cast<int64_t>(id.index) + 1);
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

}  // namespace tc
