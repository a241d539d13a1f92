/*
 * Supports JSON reading with error messages that name the source and field, and reads and writes
 * event bindings. Read sites link paths on the stack, and Fail joins them into the text of a
 * DataError. ReadEvent checks and stores bindings, then hands the event to a resolver if the site
 * has one. CheckJsonDepth scans raw text before the parser sees it.
 */
#include "platform/engine/Archive.h"

#include <vector>

namespace tc::platform {

std::string FieldPath::ToString() const {
  std::vector<const FieldPath*> chain;
  // The links run from the innermost field outwards, so the text is built in reverse: key
  // "layers", index 2, key "name" gives layers[2].name.
  for (const FieldPath* p = this; p; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const FieldPath& p = **it;
    if (!p.key.empty()) {
      if (!out.empty()) out += '.';
      out += p.key;
    } else if (p.index >= 0) {
      out += '[' + std::to_string(p.index) + ']';
    }
  }
  return out;
}

std::string ReadSite::Where() const {
  std::string out(source);
  if (path) {
    const std::string field = path->ToString();
    if (!field.empty()) out += ": " + field;
  }
  return out;
}

void ReadSite::Fail(std::string_view message) const {
  throw DataError(Where() + ": " + std::string(message));
}

const Json* Archive::Raw(std::string_view key) const {
  // An archive that writes has no input and gets null here too. The result points into the JSON
  // node and is valid only as long as that node.
  if (!in_ || !in_->is_object()) return nullptr;
  // The tree compares without making a string of the key.
  const auto& fields = in_->get_ref<const Json::object_t&>();
  if (fields.empty()) return nullptr;
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

void Archive::Fail(std::string_view key, std::string_view message) const {
  // The path lives on this stack frame; the exception carries finished text, not the path.
  const FieldPath p{site_.path, key};
  site_.Child(p).Fail(message);
}

namespace {

// One field list for both directions. It holds a reference, so reading fills the caller's binding
// directly.
struct BindingRecord {
  BindableEventBase::Binding& b;
  void Serialize(Archive& a) {
    a.Field("target", b.target).Field("component", b.component).Field("method", b.method);
  }
};

}  // namespace

void ReadEvent(const Json& j, BindableEventBase& event, const ReadSite& site) {
  if (!j.is_array()) site.Fail("expected an array of bindings");
  std::vector<BindableEventBase::Binding> bindings(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const FieldPath p{site.path, {}, static_cast<int>(i)};
    const ReadSite at = site.Child(p);
    if (!j[i].is_object()) at.Fail("expected an object");
    BindingRecord record{bindings[i]};
    Archive a(j[i], at);
    record.Serialize(a);
    // An empty text is refused like an absent key; the target may stay empty.
    if (bindings[i].component.empty()) a.Fail("component", "missing");
    if (bindings[i].method.empty()) a.Fail("method", "missing");
  }
  // Bindings are stored before Defer, which receives the event itself. Without a resolver or an
  // object, as from FromJson, they are only stored.
  event.SetBindings(std::move(bindings));
  if (!event.Bindings().empty() && site.resolver && site.object) {
    site.resolver->Defer(event, *site.object, site);
  }
}

void WriteEvent(Json& j, const BindableEventBase& event) {
  j = Json::array();
  // A copy, because Serialize needs a binding it could change and the event is const.
  for (auto b : event.Bindings()) {
    Json e = Json::object();
    Archive a(e);
    BindingRecord{b}.Serialize(a);
    j.push_back(std::move(e));
  }
}

void CheckJsonDepth(std::string_view text, std::string_view source) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With the limit of 200, a text of 201 opening brackets is refused at byte 201.
      if (++depth > kMaxJsonDepth) {
        throw DataError(std::string(source) + ": nested deeper than " +
                        std::to_string(kMaxJsonDepth) + " levels (byte " + std::to_string(i + 1) +
                        ")");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

bool TryParseJson(std::string_view text, std::string_view source, Json& out, std::string& error) {
  try {
    // When parsing throws, the assignment never happens and the caller's value is kept.
    out = ParseJson(text, source);
  } catch (const DataError& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace tc::platform
