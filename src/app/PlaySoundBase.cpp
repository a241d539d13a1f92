/*
 * Draws an index over the list from the presentation random source and plays that sound.
 */
#include "app/PlaySoundBase.h"

#include "platform/engine/Random.h"

namespace tc {

void PlaySoundBase::PlaySound() {
  if (sounds.empty()) return;
  const int index = platform::Random::Presentation().Range(0, static_cast<int>(sounds.size()));
  sounds[static_cast<size_t>(index)].Play();
}

}  // namespace tc
