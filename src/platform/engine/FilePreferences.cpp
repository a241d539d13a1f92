/*
 * Keeps preferences as one flat JSON object in the profile directory. The constructor loads the
 * file into values_, the map inherited from MemoryPreferences, and Save writes that whole map
 * back. Load takes a file entirely or not at all: one unusable entry makes it count as unreadable,
 * and it is moved aside. If that move fails, blocked_ stays set and every later Save refuses.
 */
#include "platform/engine/FilePreferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/Archive.h"
#include "platform/engine/AtomicFile.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A relative XDG_DATA_HOME is ignored. With HOME=/home/u the result is
// /home/u/.local/share/tilecase; with HOME unset or empty it starts from the working directory.
fs::path DefaultProfileDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return fs::path(xdg) / "tilecase";
  }
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "tilecase";
}

// path_ is built from dir_, so dir_ must stay declared before it in the class.
FilePreferences::FilePreferences(fs::path dir) : dir_(std::move(dir)), path_(dir_ / kFileName) {
  Load();
}

namespace {

// The values of a stored file, or an explanation of why it cannot be used.
bool ReadValues(const std::string& text,
                std::map<std::string, MemoryPreferences::Value, std::less<>>& out,
                std::string& why) {
  Json j;
  if (!TryParseJson(text, "the file", j, why)) return false;
  if (!j.is_object()) {
    why = "the file does not hold a JSON object";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    // The JSON number kind decides the stored type: 3 loads as an int, 3.0 as a float.
    if (value.is_number_integer()) {
      int n = 0;
      if (const std::string bad = ToNumber(value, n); !bad.empty()) {
        why = "\"" + key + "\": " + bad;
        return false;
      }
      out.emplace(key, n);
    } else if (value.is_number_float()) {
      float f = 0.f;
      if (const std::string bad = ToNumber(value, f); !bad.empty()) {
        why = "\"" + key + "\": " + bad;
        return false;
      }
      out.emplace(key, f);
    } else if (value.is_string()) {
      out.emplace(key, value.get<std::string>());
    } else {
      why = "\"" + key + "\" is neither a number nor a text";
      return false;
    }
  }
  return true;
}

// Relies on dump() throwing type_error for invalid UTF-8 under its default strict handling.
bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
  } catch (const Json::type_error&) {
    return false;
  }
  return true;
}

// The key as the log can show it: bytes that are no UTF-8 become the replacement sign.
std::string Printable(const std::string& text) {
  const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  // dump() wraps the text in quotes; they are cut off because the messages add their own.
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

void FilePreferences::Load() {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::string why;
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    // Filled separately so that a file failing halfway leaves nothing in values_.
    std::map<std::string, Value, std::less<>> values;
    if (ReadValues(text.str(), values, why)) {
      values_ = std::move(values);
      return;
    }
  } else {
    why = "it cannot be opened";
  }
  // Keep the unreadable file for whoever wants to look at it; pick a name not yet taken.
  fs::path aside = path_;
  aside += ".unreadable";
  // Tries preferences.json.unreadable, then .unreadable.1, .unreadable.2 and so on, because a
  // rename onto a taken name could replace an earlier kept file.
  for (int n = 1; fs::exists(aside, ec); ++n) {
    aside = path_;
    aside += ".unreadable." + std::to_string(n);
  }
  fs::rename(path_, aside, ec);
  if (ec) {
    blocked_ = true;
    Log::Error("Preferences: " + path_.string() + " is unreadable (" + why +
               ") and could not be moved aside (" + ec.message() + "); it will not be written");
    return;
  }
  setAside_ = aside;
  Log::Error("Preferences: " + path_.string() + " is unreadable (" + why + "); kept as " +
             aside.string() + ", starting empty");
}

bool FilePreferences::Save() {
  if (blocked_) {
    Log::Error("Preferences: not saved; " + path_.string() + " is unreadable and still in place");
    return false;
  }
  Json j = Json::object();
  // An entry skipped here is missing from the file but stays in values_, and the others are still
  // saved.
  for (const auto& [key, value] : values_) {
    if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) {
      // JSON has no such number; writing one would spoil the whole file.
      Log::Error("Preferences: \"" + key + "\" is not a finite number; not saved");
      continue;
    }
    const std::string* text = std::get_if<std::string>(&value);
    if (!IsUtf8(key) || (text && !IsUtf8(*text))) {
      // JSON text is UTF-8; one stray byte would make the whole file unwritable.
      Log::Error("Preferences: \"" + Printable(key) + "\" is not UTF-8 text; not saved");
      continue;
    }
    // Writes the held type as it is, so 1.0f becomes 1.0 and comes back as a float, not an int.
    std::visit([&](const auto& v) { j[key] = v; }, value);
  }
  const std::string text = j.dump(2) + "\n";

  if (!WriteFileAtomically(path_, text)) {
    Log::Error("Preferences: could not save " + path_.string() +
               "; the previous file is unchanged");
    return false;
  }
  return true;
}

}  // namespace tc::platform
