#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "runtime/ConsoleLog.h"

namespace tc {

// The console's lines: the last `visibleMessageCount` messages of the collector's list, each
// cut to `maxMessageLength` characters. Line k shows the k-th message of that window when its
// type is shown, and is empty when it is not. Drawing the lines is the canvas's job; this keeps
// their texts.
//
// Settings: "visibleMessageCount" (300), "maxMessageLength" (15000).
class ConsoleView : public platform::Component {
 public:
  int visibleMessageCount = 300;
  int maxMessageLength = 15000;

  // Empties the collector's list and every line.
  void ClearLogs();
  // Shows the type's messages when they were hidden, hides them when they were shown.
  void SetLogType(LogType type);
  // Every stored message, each followed by "\n", onto the clipboard (whatever is shown).
  void CopyLog();
  // The entry field's text: "cp" copies; anything else only empties the field.
  void EnterCommand();

  void SetInputText(std::string text) { inputText_ = std::move(text); }
  const std::string& InputText() const { return inputText_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Shows(LogType type) const { return selectedLogType_.contains(type); }
  const ConsoleLogs& Logs() const { return *logs_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnConsoleLogAdded(const EvConsoleLogAdded& ev);
  void Refresh();

  std::shared_ptr<ConsoleLogs> logs_ = std::make_shared<ConsoleLogs>();
  std::vector<std::string> lines_;
  std::set<LogType> selectedLogType_ = {LogType::Warning, LogType::Log, LogType::Assert,
                                        LogType::Exception, LogType::Error};
  std::string inputText_;
};

}  // namespace tc
