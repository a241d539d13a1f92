/*
 * Keeps typed preference values in a sorted map and hands callers the store in use. Callers reach
 * it through IPreferences::Current, which falls back to gBuiltIn while gCurrent is null. A write
 * replaces the whole variant, and a read succeeds only if the variant still holds the type asked
 * for.
 */
#include "platform/engine/Preferences.h"

namespace tc::platform {

namespace {
MemoryPreferences gBuiltIn;
// Not owned: whoever installs a store must keep it alive until another, or null, takes its place.
IPreferences* gCurrent = nullptr;
}  // namespace

IPreferences& IPreferences::Current() { return gCurrent ? *gCurrent : gBuiltIn; }

IPreferences* IPreferences::SetCurrent(IPreferences* prefs) {
  IPreferences* previous = gCurrent;
  gCurrent = prefs;
  return previous;
}

bool MemoryPreferences::HasKey(std::string_view key) const { return values_.contains(key); }

int MemoryPreferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // get_if gives null for another type and nothing is converted: after SetFloat("x", 3),
  // GetInt("x", 7) returns 7.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float MemoryPreferences::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string MemoryPreferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(defaultValue);
}

void MemoryPreferences::SetInt(std::string_view key, int value) {
  // Replaces the type along with the value, so SetInt over a stored string leaves an int.
  values_.insert_or_assign(std::string(key), Value(value));
}

void MemoryPreferences::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), Value(value));
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void MemoryPreferences::DeleteKey(std::string_view key) {
  // A missing key is simply ignored.
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void MemoryPreferences::DeleteAll() { values_.clear(); }

}  // namespace tc::platform
