/*
 * Lists the enabled cameras of the process in the order they were enabled and searches from the
 * back for the main one.
 */
#include "platform/engine/Camera.h"

#include <algorithm>

#include "platform/engine/Archive.h"

namespace tc::platform {

std::vector<Camera*>& Camera::Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}

Camera* Camera::Main() {
  auto& cameras = Enabled();
  for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
    // A destroyed camera stays listed until the destroy queue runs its OnDisable, hence the
    // IsAlive check.
    if ((*it)->isMain && (*it)->IsAlive()) return *it;
  }
  return nullptr;
}

void Camera::Serialize(Archive& a) {
  a.Field("orthographicSize", orthographicSize)
      .Field("backgroundColor", backgroundColor)
      .Field("isMain", isMain);
}

void Camera::OnEnable() { Enabled().push_back(this); }

void Camera::OnDisable() { std::erase(Enabled(), this); }

}  // namespace tc::platform
