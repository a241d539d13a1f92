/*
 * Keeps the first object of a given name across scene loads and destroys later ones as they wake.
 */
#include "runtime/Singleton.h"

#include "platform/engine/Engine.h"

namespace tc {

void Singleton::Awake() {
  platform::GameObject& self = GetGameObject();
  for (Singleton* other : platform::FindObjectsOfType<Singleton>()) {
    // Testing kept_ stops two newcomers that are both still unkept from destroying each other.
    if (other != this && other->kept_ && other->GetGameObject().Name() == self.Name()) {
      platform::Destroy(&self);
      return;
    }
  }
  kept_ = true;
  platform::DontDestroyOnLoad(&self);
}

}  // namespace tc
