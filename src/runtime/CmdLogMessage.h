#pragma once

#include <string>

#include "platform/engine/Color.h"
#include "runtime/ICommand.h"

namespace tc {

// Writes a log line at its turn in a flow (blue unless told otherwise).
class CmdLogMessage : public ICommand {
 public:
  explicit CmdLogMessage(std::string msg, platform::Color color = platform::Color::Blue())
      : msg_(std::move(msg)), color_(color) {}

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  std::string msg_;
  platform::Color color_;
  bool completed_ = false;
};

}  // namespace tc
