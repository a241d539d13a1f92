/*
 * Passes tracked events from the attribution and engine services to a shared list of sinks, which
 * write them as JSON lines or keep them in memory. Events go through Dispatch, which strips
 * purchase tokens before a sink sees them. The list holds plain pointers and takes no lock, so a
 * sink must be removed before it is destroyed, as RecordingSink does for itself.
 */
#include "platform/services/AnalyticsSinks.h"

#include <algorithm>
#include <fstream>

#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

// Built on first use, so a sink can register during static initialization, whatever the order of
// the source files.
std::vector<IAnalyticsSink*>& Sinks() {
  static std::vector<IAnalyticsSink*> sinks;
  return sinks;
}

bool IsTokenKey(const std::string& key) { return key == "token" || key == "purchaseToken"; }

}  // namespace

// Null and already listed sinks are ignored, so a sink added twice still gets each event once.
void AnalyticsSinks::Add(IAnalyticsSink* sink) {
  if (sink && std::find(Sinks().begin(), Sinks().end(), sink) == Sinks().end()) {
    Sinks().push_back(sink);
  }
}

void AnalyticsSinks::Remove(IAnalyticsSink* sink) {
  auto& sinks = Sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

size_t AnalyticsSinks::Count() { return Sinks().size(); }

// Taken by value, so redaction changes this copy and not the caller's data.
void AnalyticsSinks::Dispatch(TrackedEvent event) {
  RedactTokens(event.parameters);
  // A sink may remove itself while writing.
  const std::vector<IAnalyticsSink*> sinks = Sinks();
  // The loop walks a copy and checks the live list before each write. If A removes B while
  // writing, B is skipped; a sink added meanwhile waits for the next event.
  for (IAnalyticsSink* sink : sinks) {
    if (std::find(Sinks().begin(), Sinks().end(), sink) != Sinks().end()) sink->Write(event);
  }
}

void RedactTokens(nlohmann::json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsTokenKey(it.key())) {
        // The whole value goes, even an object or array, so nothing beneath it needs a visit.
        it.value() = kRedacted;
      } else {
        RedactTokens(it.value());
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) RedactTokens(item);
  } else if (value.is_string()) {
    // Parameters that travel as JSON text (the publishing service's one "data" value).
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() < 2 || (text.front() != '{' && text.front() != '[')) return;
    // With exceptions off, text that is not valid JSON comes back discarded and stays as it was.
    nlohmann::json inner = nlohmann::json::parse(text, nullptr, false);
    if (inner.is_discarded()) return;
    const std::string before = inner.dump();
    RedactTokens(inner);
    // Rewritten only when a token was replaced, so other text keeps its spacing and key order: {
    // "a": 1 } stays as is, while {"token":"x"} becomes {"token":"<redacted>"}. The assignment
    // ends the life of the string behind text, which must not be read afterwards.
    if (inner.dump() != before) value = inner.dump();
  }
}

JsonLinesSink::JsonLinesSink(std::ostream& out, std::string serviceFilter)
    : out_(&out), filter_(std::move(serviceFilter)) {}

JsonLinesSink::~JsonLinesSink() = default;

std::unique_ptr<JsonLinesSink> JsonLinesSink::OpenFile(const std::string& path,
                                                       std::string serviceFilter) {
  // The default constructor is private, which rules out make_unique. A failed open still returns a
  // sink, never null; its out_ stays null and Write does nothing.
  std::unique_ptr<JsonLinesSink> sink(new JsonLinesSink());
  auto file = std::make_unique<std::ofstream>(path, std::ios::app | std::ios::binary);
  if (*file) {
    sink->owned_ = std::move(file);
    sink->out_ = sink->owned_.get();
  } else {
    Log::Error("cannot open the tracking file " + path);
  }
  sink->filter_ = std::move(serviceFilter);
  return sink;
}

// Also turns false once a write to the stream has failed.
bool JsonLinesSink::Ok() const { return out_ != nullptr && static_cast<bool>(*out_); }

void JsonLinesSink::Write(const TrackedEvent& event) {
  if (!out_ || (!filter_.empty() && event.service != filter_)) return;
  // dump escapes line breaks inside strings, so one event stays on one line, and the replace
  // handler substitutes invalid UTF-8 instead of throwing.
  const nlohmann::json line = {
      {"service", event.service}, {"event", event.name}, {"parameters", event.parameters}};
  *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out_->flush();
}

// The list stores this object's address, which is why the class cannot be copied.
RecordingSink::RecordingSink() { AnalyticsSinks::Add(this); }
RecordingSink::~RecordingSink() { AnalyticsSinks::Remove(this); }

std::vector<TrackedEvent> RecordingSink::Of(std::string_view service) const {
  std::vector<TrackedEvent> out;
  for (const auto& e : events) {
    if (e.service == service) out.push_back(e);
  }
  return out;
}

std::vector<std::string> RecordingSink::Names(std::string_view service) const {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (e.service == service) out.push_back(e.name);
  }
  return out;
}

void AttributionService::TrackEvent(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& values) {
  // Starts as an empty object, so an event without values is written with {} and not null. For a
  // repeated key the last value wins.
  TrackedEvent event{"attribution", name, nlohmann::json::object()};
  for (const auto& [key, text] : values) event.parameters[key] = text;
  AnalyticsSinks::Dispatch(std::move(event));
}

// Goes to the debug log only; sinks do not see it.
void AttributionService::LogCall(std::string_view what, std::string_view state) {
  Log::Debug(std::string(what) + " " + std::string(state));
}

void EngineAnalytics::CustomEvent(const std::string& name, const nlohmann::json& values) {
  AnalyticsSinks::Dispatch(TrackedEvent{"engine", name, values});
}

}  // namespace tc::platform
