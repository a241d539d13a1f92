/*
 * Compares the exact text a Progress writes over a whole run with a literal, after carriage
 * returns and escapes are made readable. The last constructor argument says whether the stream
 * counts as a terminal: with false, even updates that carry a note write nothing. Comparing whole
 * runs also catches a line written twice or cleared twice.
 */
#include "runtime/Progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tc {
namespace {

// Everything the line writes over a run, with the escapes spelled out for reading.
std::string Readable(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "<CR>";
    else if (c == '\x1b') out += "<ESC>";
    else out += c;
  }
  return out;
}

TEST(ProgressTest, ATerminalGetsOneLineRewrittenInPlaceAndClearedAtTheEnd) {
  struct Case {
    const char* name;
    int64_t total;
    std::function<void(Progress&)> run;
    std::string written;
  };
  const Case cases[] = {
      {"counts against the total", 200,
       [](Progress& p) {
         p.Update(0);
         p.Update(50);
         p.Finish();
       },
       "<CR>bot: 0 of 200 attempts (0%)<ESC>[K<CR>bot: 50 of 200 attempts (25%)<ESC>[K"
       "<CR><ESC>[K"},
      {"an unchanged line is not written again", 200,
       [](Progress& p) {
         // 7 of 200 is 3.5 percent and shows as 3: the fraction is dropped, not rounded up.
         p.Update(7);
         p.Update(7);
       },
       "<CR>bot: 7 of 200 attempts (3%)<ESC>[K<CR><ESC>[K"},
      {"no total: the count and the note", 0,
       [](Progress& p) {
         // The count stays at 3 but the note changes, which is enough for the line to be written
         // again.
         p.Update(3, "2 screens");
         p.Update(3, "3 screens");
       },
       "<CR>bot: 3 attempts, 2 screens<ESC>[K<CR>bot: 3 attempts, 3 screens<ESC>[K<CR><ESC>[K"},
      {"nothing shown, nothing cleared", 10, [](Progress& p) { p.Finish(); }, ""},
      {"finished once", 10,
       [](Progress& p) {
         p.Update(10);
         p.Finish();
         p.Finish();
       },
       "<CR>bot: 10 of 10 attempts (100%)<ESC>[K<CR><ESC>[K"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    {
      // The inner scope destroys the Progress before the text is read. Two cases never call
      // Finish, yet their expected text ends with the clearing sequence.
      Progress progress("bot", "attempts", c.total, out, true);
      c.run(progress);
    }
    EXPECT_EQ(Readable(out.str()), c.written) << c.name;
  }
}

TEST(ProgressTest, AnythingButATerminalGetsNothing) {
  std::ostringstream out;
  {
    Progress progress("bot", "attempts", 10, out, false);
    for (int i = 0; i <= 10; ++i) progress.Update(i, "note");
    progress.Finish();
  }
  EXPECT_EQ(out.str(), "");
  // A stream other than standard error is never taken for a terminal.
  EXPECT_FALSE(Progress::IsTerminal(out));
  EXPECT_FALSE(Progress::IsTerminal(std::cout));
}

}  // namespace
}  // namespace tc
