/*
 * Checks what a callback list does when its own callbacks add, remove or destroy entries, or the
 * list itself, while a raise is running. Each row of a table builds its own list, raises it and
 * writes every call as key:value into a journal. The journal must match exactly, so a missing,
 * extra or misordered call fails the row.
 */
#include "events/CallbackList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tc {
namespace {

using Journal = std::vector<std::string>;
using List = CallbackList<int, int>;

// What a raise calls when its callbacks change the list under it. Under ASan a call into a
// freed list or callback fails the test.
TEST(CallbackListTest, ARaiseCallsOnlyWhatIsStillThere) {
  struct Case {
    const char* name;
    // Builds the list (entries with keys 1, 2, 3) and raises it once with 1, then with 2.
    void (*run)(Journal&);
    Journal expected;
  };
  const Case cases[] = {
      {"removed before its turn",
       [](Journal& j) {
         List list;
         list.Add(1, [&](int v) { j.push_back("1:" + std::to_string(v)); list.Remove(2); });
         list.Add(2, [&](int v) { j.push_back("2:" + std::to_string(v)); });
         list.Add(3, [&](int v) { j.push_back("3:" + std::to_string(v)); });
         list.Invoke(1);
         list.Invoke(2);
       },
       {"1:1", "3:1", "1:2", "3:2"}},
      {"added during a raise waits for the next",
       [](Journal& j) {
         List list;
         list.Add(1, [&](int v) {
           j.push_back("1:" + std::to_string(v));
           if (v == 1) list.Add(4, [&](int w) { j.push_back("4:" + std::to_string(w)); });
         });
         list.Invoke(1);
         list.Invoke(2);
       },
       {"1:1", "1:2", "4:2"}},
      {"removes itself while it runs",
       [](Journal& j) {
         List list;
         // The string lives inside the callback, so reading it after Remove shows that the entry's
         // captures outlast its removal until the call returns.
         list.Add(1, [&, note = std::string("1:")](int v) {
           list.Remove(1);
           j.push_back(note + std::to_string(v));  // its captures are still there
         });
         list.Add(2, [&](int v) { j.push_back("2:" + std::to_string(v)); });
         list.Invoke(1);
         list.Invoke(2);
       },
       {"1:1", "2:1", "2:2"}},
      {"the list destroyed by its own callback, inside a nested raise",
       [](Journal& j) {
         auto list = std::make_unique<List>();
         // The value 7 keeps the nested raise from nesting again. That raise reaches callback 2,
         // which destroys the list; the outer raise still had callback 2 to call and must stop
         // instead, so there is no 2:1.
         list->Add(1, [&](int v) {
           j.push_back("1:" + std::to_string(v));
           if (v == 1) list->Invoke(7);
         });
         list->Add(2, [&](int v) {
           j.push_back("2:" + std::to_string(v));
           list.reset();
         });
         list->Invoke(1);
       },
       {"1:1", "1:7", "2:7"}},
      {"a gone owner is skipped",
       [](Journal& j) {
         List list;
         auto alive = std::make_shared<bool>(true);
         // Clears the flag but keeps the shared pointer, so the second entry is skipped for what
         // the flag says.
         list.Add(1, [&](int) { *alive = false; });
         list.Add(2, [&](int v) { j.push_back("2:" + std::to_string(v)); }, LifeToken(alive));
         list.Invoke(1);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    c.run(journal);
    EXPECT_EQ(journal, c.expected);
  }
}

}  // namespace
}  // namespace tc
