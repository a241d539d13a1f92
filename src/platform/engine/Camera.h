#pragma once

#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"

namespace tc::platform {

class Archive;

// An orthographic camera looking down the view axis: it shows `orthographicSize` world units
// from the centre to the top edge of the screen, centred on its object's position.
class Camera : public Component {
 public:
  float orthographicSize = 5.f;
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1.f};
  // The camera game code means when it says "the main camera".
  bool isMain = true;

  // The main camera enabled last, or null.
  static Camera* Main();

  void Serialize(Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static std::vector<Camera*>& Enabled();
};

}  // namespace tc::platform
