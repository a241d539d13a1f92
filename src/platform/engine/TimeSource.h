#pragma once

#include <chrono>

namespace tc::platform {

// Monotonic seconds for the frame loop; tests and the bot use a manual one.
class ITimeSource {
 public:
  virtual ~ITimeSource() = default;
  virtual double Seconds() const = 0;
};

class SteadyTimeSource : public ITimeSource {
 public:
  double Seconds() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

class ManualTimeSource : public ITimeSource {
 public:
  double Seconds() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double seconds) { now_ = seconds; }

 private:
  double now_ = 0.0;
};

}  // namespace tc::platform
