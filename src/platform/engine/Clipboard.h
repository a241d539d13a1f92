#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ServiceSlot.h"

namespace tc::platform {

// The system clipboard. The window installs one over its own clipboard; until then, and in
// tests, a recorder keeps what was copied.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() const = 0;

  static IClipboard& Current();
  // Installs a clipboard (null restores the built-in recorder) and returns the previous.
  static IClipboard* SetCurrent(IClipboard* clipboard);
};

// Keeps every text put on it, in order.
class RecordingClipboard : public IClipboard {
 public:
  void SetText(std::string_view text) override { texts_.emplace_back(text); }
  std::string GetText() const override { return texts_.empty() ? std::string() : texts_.back(); }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// Installs a fresh recorder for its lifetime (tests).
using ScopedRecordingClipboard = ScopedService<IClipboard, RecordingClipboard>;

}  // namespace tc::platform
