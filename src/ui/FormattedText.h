#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "runtime/Format.h"

namespace tc {

// A text whose format lives with it: events bound in data hand it the arguments, and it writes
// the formatted text into the text on its own object. Settings: "format" ("{0}"), "key" (a text
// of the player's language that stands in for the format when the texts hold it). A keyed text
// writes itself again with its last arguments when the service's texts arrive in another
// language.
class FormattedText : public platform::Component {
 public:
  std::string format = "{0}";
  std::string key;

  void UpdateArgs(const std::vector<FormatArg>& args);
  void UpdateValue(float value) { UpdateArgs({FormatArg(value)}); }
  void UpdateNumber(int32_t value) { UpdateArgs({FormatArg(value)}); }
  void UpdateText(const std::string& value) { UpdateArgs({FormatArg(value)}); }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<FormatArg> args_;
  bool written_ = false;
};

}  // namespace tc
