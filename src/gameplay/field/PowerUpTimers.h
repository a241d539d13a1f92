#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/EnumerableExtensions.h"
#include "runtime/TimerInfo.h"
#include "runtime/TimerType.h"

namespace tc {

class Level;

// A power-up's step timer, held by the level object so that it goes with the level: when the
// level object is destroyed first, nothing runs. A level without an engine object has nothing
// to animate: the completion runs at once.
void StartLevelTimer(Level& level, TimerType type, int64_t ms, std::function<void()> onComplete,
                     std::function<void(TimerInfo&)> onUpdate = nullptr);

// The list in uniformly random order, drawn from the given source (the game's by default).
template <class T>
std::vector<T> Shuffled(const std::vector<T>& list, platform::Random& random = platform::Random::Current()) {
  std::vector<T> out;
  out.reserve(list.size());
  for (const T& item : EnumerableExtensions::Shuffle(list, random)) out.push_back(item);
  return out;
}

}  // namespace tc
