#pragma once

#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "runtime/Ticks.h"

namespace tc {

// Counts frames and, every `updateInterval` seconds of game time, writes the mean frame rate
// as "FPS: 60.00": red below 10, yellow below 30, green from 30, into the text on its object
// when there is one.
//
// Settings: "updateInterval" (0.5).
class FPSCounter : public platform::Component {
 public:
  static constexpr platform::Color kRed{1.f, 0.f, 0.f, 1.f};
  static constexpr platform::Color kYellow{1.f, 1.f, 0.f, 1.f};
  static constexpr platform::Color kGreen{0.f, 1.f, 0.f, 1.f};

  float updateInterval = 0.5f;

  const std::string& Text() const { return text_; }
  platform::Color TextColor() const { return color_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override { timeLeftForNextUpdate_ = updateInterval; }
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUpdate(const EvUpdate&);

  std::string text_;
  platform::Color color_ = platform::Color::White();
  float accum_ = 0.f;
  int frames_ = 0;
  float timeLeftForNextUpdate_ = 0.f;
};

}  // namespace tc
