/*
 * Plays a clip by broadcasting it, without calling the sound channel.
 */
#include "runtime/AudioEvent.h"

#include "events/EventManager.h"
#include "runtime/AudioEvents.h"

namespace tc {

void AudioEvent::Play() const { EventManager::Broadcast(EvPlaySound{clip}); }

}  // namespace tc
