#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/RichText.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/ConsoleLog.h"

namespace tc {

// The console's lines: the last `visibleMessageCount` messages of the collector's list, each
// cut to `maxMessageLength` characters. Line k shows the k-th message of that window when its
// type is shown, and is empty when it is not.
//
// Drawing: one copy of `lineTemplate` (a prepared object with a text; a plain text line when
// empty) per line under `content`, made as lines are needed and never deleted; a line shows
// its message without the log's rich-text tags, in its type's colour, and is hidden while
// empty. Lines follow the collector's list as it grows.
//
// Commands come from `inputField` (an InputField whose submit is bound to EnterCommand).
//
// Settings: "visibleMessageCount" (300), "maxMessageLength" (15000), "content", "lineTemplate",
// "inputField", "logColor", "warningColor", "errorColor".
class ConsoleView : public platform::Component {
 public:
  int visibleMessageCount = 300;
  int maxMessageLength = 15000;
  platform::ObjectRef content;
  platform::TemplateRef lineTemplate;
  platform::ObjectRef inputField;
  platform::Color logColor{0.86f, 0.89f, 0.93f, 1.f};
  platform::Color warningColor{1.f, 0.80f, 0.36f, 1.f};
  platform::Color errorColor{1.f, 0.50f, 0.47f, 1.f};

  // Empties the collector's list and every line.
  void ClearLogs();
  // Shows the type's messages when they were hidden, hides them when they were shown.
  void SetLogType(LogType type);
  // Every stored message, each followed by "\n", onto the clipboard (whatever is shown).
  void CopyLog();
  // The entry field's text: "cp" copies; anything else only empties the field.
  void EnterCommand();

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Shows(LogType type) const { return selectedLogType_.contains(type); }
  const ConsoleLogs& Logs() const { return *logs_; }
  // The objects showing the lines, in order (a line may have none before it is drawn).
  platform::GameObject* LineObject(size_t k) const;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void OnConsoleLogAdded(const EvConsoleLogAdded& ev);
  void Refresh();
  void ShowLines();
  platform::GameObject* MakeLine(platform::GameObject& parent);
  platform::Color ColorOf(LogType type) const;

  std::shared_ptr<ConsoleLogs> logs_ = std::make_shared<ConsoleLogs>();
  std::vector<std::string> lines_;
  std::vector<LogType> lineTypes_;
  std::vector<platform::WeakRef<platform::GameObject>> logsView_;
  std::set<LogType> selectedLogType_ = {LogType::Warning, LogType::Log, LogType::Assert,
                                        LogType::Exception, LogType::Error};
  uint64_t shownVersion_ = 0;
  bool started_ = false;
};

// A button of the console that turns one log type's lines on and off; it dims while they are
// off. Settings: "type" (a LogType number).
class ConsoleFilterButton : public platform::Component {
 public:
  LogType type = LogType::Log;

  void Toggle();

  void Serialize(platform::Archive& a) override;

 protected:
  void Update() override;

 private:
  ConsoleView* View() const;
};

// Rich-text tags of the log (<b>, <i>, <color=...>, <size=...> and their ends) taken out.
using platform::StripRichText;

}  // namespace tc
