#pragma once

#include <cstdint>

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

// The headless tools' way from start-up to a chapter's map: once the main menu is open it
// switches to the chapter with choreographies skipped, and leaves at once a level the start
// went into. Call `Step` after each frame.
class ChapterMapEntry {
 public:
  ChapterMapEntry(CaseId caseId, int chapter);
  ~ChapterMapEntry();
  ChapterMapEntry(const ChapterMapEntry&) = delete;
  ChapterMapEntry& operator=(const ChapterMapEntry&) = delete;

  // True once the chapter's map is up.
  bool Step();
  bool Switched() const { return switched_; }

 private:
  MainMenuWatch menu_;
  CaseId caseId_;
  int chapter_;
  bool switched_ = false;
  bool levelStarted_ = false;
  bool left_ = false;
};

}  // namespace tc
