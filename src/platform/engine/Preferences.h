#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace tc::platform {

// The engine's key-value preference store: device-local settings and counters. Values are
// int, float or string; reading a key with another type gives the default. Changes reach
// storage on Save.
class IPreferences {
 public:
  virtual ~IPreferences() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // False when the values could not be written; what was stored before stays as it was.
  virtual bool Save() = 0;

  // The store the game uses; an in-memory one until another is installed.
  static IPreferences& Current();
  // Installs a store (null restores the built-in in-memory one) and returns the previous.
  static IPreferences* SetCurrent(IPreferences* prefs);
};

// Values kept in memory only: tests and headless runs.
class MemoryPreferences : public IPreferences {
 public:
  using Value = std::variant<int, float, std::string>;

  bool HasKey(std::string_view key) const override;
  int GetInt(std::string_view key, int defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Save() override { return true; }

  const std::map<std::string, Value, std::less<>>& Values() const { return values_; }

 protected:
  std::map<std::string, Value, std::less<>> values_;
};

// Installs a fresh in-memory store for its lifetime (tests).
class ScopedMemoryPreferences {
 public:
  ScopedMemoryPreferences() : previous_(IPreferences::SetCurrent(&prefs_)) {}
  ~ScopedMemoryPreferences() { IPreferences::SetCurrent(previous_); }
  ScopedMemoryPreferences(const ScopedMemoryPreferences&) = delete;
  ScopedMemoryPreferences& operator=(const ScopedMemoryPreferences&) = delete;
  MemoryPreferences& operator*() { return prefs_; }
  MemoryPreferences* operator->() { return &prefs_; }

 private:
  MemoryPreferences prefs_;
  IPreferences* previous_;
};

}  // namespace tc::platform
