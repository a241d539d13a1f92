/*
 * Answers from the override while one is set, else from the TC_DEBUG_BUILD macro, which counts as
 * 0 when undefined.
 */
#include "platform/engine/BuildFlags.h"

#ifndef TC_DEBUG_BUILD
#define TC_DEBUG_BUILD 0
#endif

namespace tc::platform {

namespace {
std::optional<bool> overridden;
}

bool BuildFlags::IsDebugBuild() { return overridden.value_or(TC_DEBUG_BUILD != 0); }

void BuildFlags::OverrideDebugBuild(std::optional<bool> debug) { overridden = debug; }

}  // namespace tc::platform
