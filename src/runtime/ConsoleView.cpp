#include "runtime/ConsoleView.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Clipboard.h"

namespace tc {

namespace {

// The first `count` characters of UTF-8 text; a character is never split.
std::string_view FirstCharacters(std::string_view text, int count) {
  size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

void ConsoleView::Serialize(platform::Archive& a) {
  a.Field("visibleMessageCount", visibleMessageCount).Field("maxMessageLength", maxMessageLength);
}

void ConsoleView::OnEnable() { EventManager::Subscribe<&ConsoleView::OnConsoleLogAdded>(this); }

void ConsoleView::OnDisable() { EventManager::Unsubscribe<&ConsoleView::OnConsoleLogAdded>(this); }

void ConsoleView::Start() {
  SyncConsoleLogs request;
  logs_ = EventManager::SyncBroadcast(request).logs;
  if (!logs_) logs_ = std::make_shared<ConsoleLogs>();
  Refresh();
}

void ConsoleView::OnConsoleLogAdded(const EvConsoleLogAdded& ev) {
  logs_->Add(ev.log);
  Refresh();
}

void ConsoleView::Refresh() {
  const size_t window = static_cast<size_t>(std::max(0, visibleMessageCount));
  const size_t first = logs_->size() > window ? logs_->size() - window : 0;
  for (size_t k = 0; first + k < logs_->size(); ++k) {
    if (lines_.size() <= k) lines_.emplace_back();
    const ConsoleLog& log = (*logs_)[first + k];
    if (Shows(log.type)) {
      lines_[k] = FirstCharacters(log.message, maxMessageLength);
    } else {
      // A hidden message leaves no stale text behind.
      lines_[k].clear();
    }
  }
}

void ConsoleView::ClearLogs() {
  EventManager::Broadcast(EvClearConsoleLogs{});
  logs_->Clear();
  for (std::string& line : lines_) line.clear();
  Refresh();
}

void ConsoleView::SetLogType(LogType type) {
  if (!selectedLogType_.erase(type)) selectedLogType_.insert(type);
  Refresh();
}

void ConsoleView::CopyLog() {
  std::string text;
  for (const ConsoleLog& log : *logs_) {
    text += log.message;
    text += '\n';
  }
  platform::IClipboard::Current().SetText(text);
}

void ConsoleView::EnterCommand() {
  if (inputText_ == "cp") CopyLog();
  inputText_.clear();
}

}  // namespace tc
