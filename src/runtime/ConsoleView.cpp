/*
 * Shows the tail of a shared message list as text objects. Start fetches the list by event; from
 * then on Update compares version numbers and calls Refresh once the list has moved on. Refresh
 * rewrites line texts and types from the current window, and ShowLines carries them to the scene
 * objects, so new messages and filter changes take the same route.
 */
#include "runtime/ConsoleView.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Clipboard.h"
#include "platform/present/Canvas.h"
#include "platform/present/Sprites.h"
#include "platform/present/Widgets.h"

namespace tc {

void ConsoleView::Serialize(platform::Archive& a) {
  a.Field("visibleMessageCount", visibleMessageCount)
      .Field("maxMessageLength", maxMessageLength)
      .Field("content", content)
      .Field("lineTemplate", lineTemplate)
      .Field("inputField", inputField)
      .Field("logColor", logColor)
      .Field("warningColor", warningColor)
      .Field("errorColor", errorColor);
}

void ConsoleView::OnEnable() { EventManager::Subscribe<&ConsoleView::OnConsoleLogAdded>(this); }

void ConsoleView::OnDisable() { EventManager::Unsubscribe<&ConsoleView::OnConsoleLogAdded>(this); }

void ConsoleView::Start() {
  SyncConsoleLogs request;
  logs_ = EventManager::SyncBroadcast(request).logs;
  // A responder may have put null in the request, and the rest of the class dereferences logs_
  // unchecked.
  if (!logs_) logs_ = std::make_shared<ConsoleLogs>();
  started_ = true;
  Refresh();
}

void ConsoleView::Update() {
  // The collector adds to the shared list without telling anyone.
  if (started_ && logs_->Version() != shownVersion_) Refresh();
}

void ConsoleView::OnConsoleLogAdded(const EvConsoleLogAdded& ev) {
  // Once Start has run this may be the collector's own list, so the message is added there too.
  // Refresh then records the new version, which keeps Update from repeating the work.
  logs_->Add(ev.log);
  Refresh();
}

void ConsoleView::Refresh() {
  shownVersion_ = logs_->Version();
  const size_t window = static_cast<size_t>(std::max(0, visibleMessageCount));
  const size_t first = logs_->size() > window ? logs_->size() - window : 0;
  for (size_t k = 0; first + k < logs_->size(); ++k) {
    if (lines_.size() <= k) {
      lines_.emplace_back();
      lineTypes_.push_back(LogType::Log);
    }
    const ConsoleLog& log = (*logs_)[first + k];
    lineTypes_[k] = log.type;
    if (Shows(log.type)) {
      lines_[k] = platform::Utf8Prefix(log.message, maxMessageLength);
    } else {
      // A hidden message leaves no stale text behind.
      lines_[k].clear();
    }
  }
  ShowLines();
}

platform::Color ConsoleView::ColorOf(LogType type) const {
  switch (type) {
    case LogType::Log:
      return logColor;
    case LogType::Warning:
      return warningColor;
    case LogType::Error:
    case LogType::Assert:
    case LogType::Exception:
      break;
  }
  return errorColor;
}

platform::GameObject* ConsoleView::MakeLine(platform::GameObject& parent) {
  if (!lineTemplate.Empty()) {
    if (platform::GameObject* line =
            platform::Instantiate(lineTemplate.Get(), &parent.GetTransform())) {
      return line;
    }
  }
  platform::GameObject* line = platform::GameObject::Create("Line", &parent.GetTransform());
  line->AddComponent<platform::RectTransform>();
  line->AddComponent<platform::Text>()->fontSize = 15.f;
  line->AddComponent<platform::ContentSizeFitter>();
  return line;
}

platform::GameObject* ConsoleView::LineObject(size_t k) const {
  return k < logsView_.size() ? logsView_[k].Get() : nullptr;
}

void ConsoleView::ShowLines() {
  platform::GameObject* parent = content.Resolve(*this);
  if (!parent) return;
  for (size_t k = 0; k < lines_.size(); ++k) {
    if (logsView_.size() <= k) logsView_.emplace_back();
    platform::GameObject* line = logsView_[k].Get();
    // The weak reference reads null for a line not made yet or destroyed since. An object is made
    // only once there is text to show, so hidden messages cost none.
    if (!line) {
      if (lines_[k].empty()) continue;
      line = MakeLine(*parent);
      logsView_[k] = line;
    }
    const bool shown = !lines_[k].empty();
    line->SetActive(shown);
    if (!shown) continue;
    if (auto* text = line->GetComponent<platform::Text>()) {
      std::string plain = StripRichText(lines_[k]);
      if (plain != text->GetText()) text->SetText(std::move(plain));
      text->color = ColorOf(lineTypes_[k]);
    }
  }
}

void ConsoleView::ClearLogs() {
  // The event empties the collector's list; the direct Clear covers a private list that no
  // collector answered for.
  EventManager::Broadcast(EvClearConsoleLogs{});
  logs_->Clear();
  // Refresh writes only the lines that have a message, so with an empty list it would leave the
  // old texts standing.
  for (std::string& line : lines_) line.clear();
  Refresh();
}

void ConsoleView::SetLogType(LogType type) {
  // erase returns 1 when the type was shown, which leaves it hidden; 0 means it was hidden, so it
  // is inserted.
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
  auto* field = inputField.Get<platform::InputField>(*this);
  if (!field) return;
  if (field->GetText() == "cp") CopyLog();
  field->SetText({});
}

void ConsoleFilterButton::Serialize(platform::Archive& a) { a.Field("type", type); }

ConsoleView* ConsoleFilterButton::View() const {
  // The search starts at the parent and climbs, so the nearest enclosing view is the one switched.
  for (platform::GameObject* o = GetGameObject().Parent(); o; o = o->Parent()) {
    if (auto* view = o->GetComponent<ConsoleView>()) return view;
  }
  return nullptr;
}

void ConsoleFilterButton::Toggle() {
  if (ConsoleView* view = View()) view->SetLogType(type);
}

void ConsoleFilterButton::Update() {
  const ConsoleView* view = View();
  if (auto* image = GetComponent<platform::Image>(); image && view) {
    image->color.a = view->Shows(type) ? 1.f : 0.35f;
  }
}

}  // namespace tc
