/*
 * Gives up one hold of a named owner, searching from the newest entry back.
 */
#include "runtime/SimpleLock.h"

#include "platform/engine/Log.h"
#include "runtime/Format.h"

namespace tc {

void SimpleLock::Release(std::string_view owner) {
  for (auto it = locks_.rbegin(); it != locks_.rend(); ++it) {
    if (*it == owner) {
      // A reverse iterator's base() points one past its element, so next(it).base() is the entry
      // found.
      locks_.erase(std::next(it).base());
      return;
    }
  }
  platform::Log::Error(Format("SimpleLock[{0}].Release() owner not found: {1}", name_, owner));
}

}  // namespace tc
