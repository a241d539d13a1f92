#pragma once

#include <cstdint>
#include <string>

#include "gameplay/level/CaseId.h"

namespace tc {

// Whether the start-up flow has opened the main menu ("main_menu_opened"), from construction
// on; `Reset` waits for the next one, as after a restart.
class MainMenuWatch {
 public:
  MainMenuWatch();
  ~MainMenuWatch();
  MainMenuWatch(const MainMenuWatch&) = delete;
  MainMenuWatch& operator=(const MainMenuWatch&) = delete;

  bool Open() const { return open_; }
  void Reset() { open_ = false; }

 private:
  bool open_ = false;
};

// Whether the service's screens the map entry shows once the map is up (the splash screen
// and the daily bonus) are still running: from their first milestone to their last.
class MapEntryScreensWatch {
 public:
  MapEntryScreensWatch();
  ~MapEntryScreensWatch();
  MapEntryScreensWatch(const MapEntryScreensWatch&) = delete;
  MapEntryScreensWatch& operator=(const MapEntryScreensWatch&) = delete;

  bool Running() const { return started_ > completed_; }
  int Completed() const { return completed_; }

 private:
  int started_ = 0;
  int completed_ = 0;
};

// The headless tools' way from start-up to a chapter's map: once the main menu is open it
// switches to the chapter with choreographies skipped, and leaves at once a level the start
// went into. Call `Step` after each frame.
class ChapterMapEntry {
 public:
  ChapterMapEntry(CaseId caseId, int chapter);
  ~ChapterMapEntry();
  ChapterMapEntry(const ChapterMapEntry&) = delete;
  ChapterMapEntry& operator=(const ChapterMapEntry&) = delete;

  // True once the chapter's map is up and its entry's screens are over.
  bool Step();
  bool Switched() const { return switched_; }

 private:
  MainMenuWatch menu_;
  MapEntryScreensWatch screens_;
  CaseId caseId_;
  int chapter_;
  bool switched_ = false;
  bool levelStarted_ = false;
  bool left_ = false;
};

// Hears that the player's progress could not be saved (EvProgressNotSaved): a headless run
// then stops with exit code 1 and the message, which names the file.
class SaveWatch {
 public:
  SaveWatch();
  ~SaveWatch();
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  bool Failed() const { return !message_.empty(); }
  // `code`, or 1 once standard error has said what could not be saved.
  int Finish(int code) const;

 private:
  std::string message_;
};

// The first write of the saved record that holds every change made so far, and whether the
// service has stored it.
uint64_t RecordWriteHoldingAll();
bool RecordStored(uint64_t write);

}  // namespace tc
