/*
 * Draws a status line by returning to its start, writing the new text and erasing the rest. The
 * shown_ flag and last_ record what is on screen, so unchanged updates write nothing and a second
 * Finish has no effect. The stream is held by reference and must outlive the object, whose
 * destructor may still write to it.
 */
#include "runtime/Progress.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace tc {

namespace {
// Back to the line's start, and erase what is left of the line from there.
constexpr const char* kReturn = "\r";
// Without this, a shorter line would leave the tail of the longer one before it.
constexpr const char* kEraseToEnd = "\x1b[K";
}  // namespace

Progress::Progress(std::string label, std::string what, int64_t total, std::ostream& out,
                   bool terminal)
    : label_(std::move(label)), what_(std::move(what)), total_(total), out_(out),
      terminal_(terminal) {}

Progress::Progress(std::string label, std::string what, int64_t total)
    : Progress(std::move(label), std::move(what), total, std::cerr, IsTerminal(std::cerr)) {}

bool Progress::IsTerminal(const std::ostream& out) {
  return &out == &std::cerr && isatty(STDERR_FILENO) == 1;
}

Progress::~Progress() { Finish(); }

void Progress::Update(int64_t done, const std::string& note) {
  if (!terminal_) return;
  std::string line = label_ + ": " + std::to_string(done);
  if (total_ > 0) {
    // Integer division truncates: 2 of 3 shows 66%.
    line += " of " + std::to_string(total_) + " " + what_ + " (" +
            std::to_string(done * 100 / total_) + "%)";
  } else {
    line += " " + what_;
  }
  if (!note.empty()) line += ", " + note;
  if (shown_ && line == last_) return;
  out_ << kReturn << line << kEraseToEnd << std::flush;
  last_ = std::move(line);
  shown_ = true;
}

void Progress::Finish() {
  if (!shown_) return;
  out_ << kReturn << kEraseToEnd << std::flush;
  shown_ = false;
  last_.clear();
}

}  // namespace tc
