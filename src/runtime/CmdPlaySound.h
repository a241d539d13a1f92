#pragma once

#include "runtime/AudioEvent.h"
#include "runtime/ICommand.h"

namespace tc {

// Plays a sound and moves on at once, without waiting for it to end.
class CmdPlaySound : public ICommand {
 public:
  explicit CmdPlaySound(AudioEvent sound) : sound_(std::move(sound)) {}

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  AudioEvent sound_;
  bool completed_ = false;
};

}  // namespace tc
