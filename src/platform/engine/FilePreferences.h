#pragma once

#include <filesystem>
#include <string>

#include "platform/engine/Preferences.h"

namespace tc::platform {

// The profile directory: $XDG_DATA_HOME/tilecase, else ~/.local/share/tilecase.
std::filesystem::path DefaultProfileDir();

// Preferences kept in a JSON object on disk (key → int, float or text). Save writes a
// temporary file beside it and renames it over the old one, so a crash during Save leaves the
// previous file whole. A file that cannot be read is renamed aside and reported, never
// overwritten; the store then starts empty.
class FilePreferences : public MemoryPreferences {
 public:
  static constexpr const char* kFileName = "preferences.json";

  // Reads `dir`/preferences.json when it exists.
  explicit FilePreferences(std::filesystem::path dir);

  bool Save() override;

  const std::filesystem::path& Path() const { return path_; }
  // Where an unreadable file was put aside; empty when none was.
  const std::filesystem::path& SetAside() const { return setAside_; }

 private:
  void Load();

  std::filesystem::path dir_;
  std::filesystem::path path_;
  std::filesystem::path setAside_;
  bool blocked_ = false;  // the unreadable file could not be moved: never write over it
};

}  // namespace tc::platform
