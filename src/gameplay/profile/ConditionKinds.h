#pragma once

#include <memory>

#include "gameplay/profile/ConditionDesc.h"

namespace tc {

// The elementary condition a descriptor asks for, with no callback yet; never null. What
// cannot be built is always true, after a warning.
std::unique_ptr<ConditionBase> CreateConditionLeaf(const ConditionDesc& desc);

}  // namespace tc
