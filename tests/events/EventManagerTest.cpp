/*
 * Pins down the rules of the static event bus: who is called, in what order, and what happens when
 * listeners subscribe, unsubscribe, die, throw or wipe the bus in the middle of a dispatch.
 * Notifications go out through Broadcast; requests go through SyncBroadcast, which hands one
 * object to the listeners in turn so that they can write an answer into it. Listeners leave their
 * calls in a journal or a counter, and the tests compare that with the exact expected sequence.
 */
#include "events/EventManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tc {
namespace {

struct EvPing {
  int value = 0;
};
struct EvOther {};
// The defaults are values no listener here writes, so a test can tell an unanswered request from
// an answered one.
struct SyncQuestion : Request {
  int answer = -1;
  std::string note = "default";
};
template <class T>
struct EvSetVariable {
  T value{};
};

// The bus outlives a single test, and listeners are mostly locals of the test body. Emptying it on
// both sides keeps a later broadcast from calling into a receiver that is gone.
class BusTest : public ::testing::Test {
 protected:
  void SetUp() override { EventManager::CleanUp(); }
  void TearDown() override { EventManager::CleanUp(); }
};

// A listener that records its calls in a shared journal.
struct Recorder {
  std::string name;
  std::vector<std::string>* journal;
  // Runs after the call is in the journal, so whatever the hook does to the bus shows up behind
  // the listener's own entry. Empty means record only.
  std::function<void(Recorder&, const EvPing&)> onPing;

  void OnPing(const EvPing& ev) {
    journal->push_back(name + ":" + std::to_string(ev.value));
    if (onPing) onPing(*this, ev);
  }
  void OnPingOther(const EvPing&) { journal->push_back(name + ":other"); }
};

TEST_F(BusTest, BroadcastWithoutListenersCreatesNoList) {
  EventManager::Broadcast(EvPing{1});
  // A broadcast must not leave an empty list behind for its type; the first subscription
  // afterwards still works as usual.
  EXPECT_FALSE(EventManager::HasListFor<EvPing>());
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}};
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Broadcast(EvPing{2});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:2"}));
}

TEST_F(BusTest, DuplicateSubscriptionCalledTwiceAndRemovedByOneUnsubscribe) {
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}}, b{"B", &journal, {}};
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Subscribe<&Recorder::OnPing>(&b);
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Broadcast(EvPing{1});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1", "B:1", "A:1"}));

  journal.clear();
  EventManager::Unsubscribe<&Recorder::OnPingOther>(&a);  // same receiver, other method
  // One call drops both entries of this receiver and method, the first and the third, while B
  // between them keeps its place. The line before must change nothing, because the method is part
  // of an entry's identity.
  EventManager::Unsubscribe<&Recorder::OnPing>(&a);
  EventManager::Broadcast(EvPing{2});
  EXPECT_EQ(journal, (std::vector<std::string>{"B:2"}));
}

TEST_F(BusTest, AdditionsWaitForTheNextDispatchRemovalsApplyAtOnce) {
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}}, b{"B", &journal, {}}, c{"C", &journal, {}}, d{"D", &journal, {}};
  // Acts on the first broadcast only; otherwise the second one would change the subscriptions
  // again. In the first, C is removed before its turn, and D and the renewed B have to wait, which
  // leaves A alone.
  a.onPing = [&](Recorder&, const EvPing& ev) {
    if (ev.value != 1) return;
    EventManager::Unsubscribe<&Recorder::OnPing>(&c);
    EventManager::Subscribe<&Recorder::OnPing>(&d);
    // Gone and back within one dispatch: the new entry waits like any addition.
    EventManager::Unsubscribe<&Recorder::OnPing>(&b);
    EventManager::Subscribe<&Recorder::OnPing>(&b);
  };
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Subscribe<&Recorder::OnPing>(&b);
  EventManager::Subscribe<&Recorder::OnPing>(&c);

  EventManager::Broadcast(EvPing{1});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1"}));
  journal.clear();
  EventManager::Broadcast(EvPing{2});
  // B lost its old place by leaving: D was subscribed before B came back, so D is called first.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:2", "D:2", "B:2"}));
}

// Receivers without a life token (commands) are freed right after they unsubscribe; a
// dispatch that has not reached them yet must not call them. Under ASan a call is a failure.
TEST_F(BusTest, AReceiverFreedAfterUnsubscribingIsNotCalledByTheRunningDispatch) {
  std::vector<std::string> journal;
  struct Owned {
    std::vector<std::string>* journal;
    // Does by hand what a life token would do: the entry has to be gone before the memory is.
    ~Owned() { EventManager::Unsubscribe<&Owned::OnPing>(this); }
    void OnPing(const EvPing&) { journal->push_back("owned"); }
  };
  // The temporary that is copied from also unsubscribes in its destructor, but under its own
  // address and before anything is subscribed, so it removes nothing.
  auto victim = std::make_unique<Owned>(Owned{&journal});
  struct Killer {
    std::unique_ptr<Owned>* victim;
    std::vector<std::string>* journal;
    void OnPing(const EvPing&) {
      journal->push_back("killer");
      victim->reset();
      // When this inner dispatch ends, the outer one must still know that its next entry was
      // removed.
      EventManager::Broadcast(EvOther{});  // a nested dispatch of another type in between
    }
  } killer{&victim, &journal};
  EventManager::Subscribe<&Killer::OnPing>(&killer);
  EventManager::Subscribe<&Owned::OnPing>(victim.get());
  EventManager::Broadcast(EvPing{});
  EXPECT_EQ(journal, (std::vector<std::string>{"killer"}));
}

TEST_F(BusTest, NestedDispatchOfTheSameTypeRunsToItsEndFirst) {
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}}, b{"B", &journal, {}}, c{"C", &journal, {}};
  // The check for 1 keeps the inner broadcast from starting another one. The outer dispatch began
  // before C was subscribed, so after the inner one has run A, B and C it ends without a C:1.
  b.onPing = [&](Recorder&, const EvPing& ev) {
    if (ev.value == 1) {
      EventManager::Subscribe<&Recorder::OnPing>(&c);  // only the inner dispatch sees it
      EventManager::Broadcast(EvPing{2});
    }
  };
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Subscribe<&Recorder::OnPing>(&b);
  EventManager::Broadcast(EvPing{1});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1", "B:1", "A:2", "B:2", "C:2"}));
}

TEST_F(BusTest, NotificationCopiesAreIndependent) {
  std::vector<int> seen;
  struct Mutator {
    std::vector<int>* seen;
    // Takes the event by value, so the 99 stays in this listener's copy and the second one still
    // sees 5.
    void OnPing(EvPing ev) {
      seen->push_back(ev.value);
      ev.value = 99;
    }
  } m1{&seen}, m2{&seen};
  EventManager::Subscribe<&Mutator::OnPing>(&m1);
  EventManager::Subscribe<&Mutator::OnPing>(&m2);
  EventManager::Broadcast(EvPing{5});
  EXPECT_EQ(seen, (std::vector<int>{5, 5}));
}

TEST_F(BusTest, RequestKeepsDefaultsUnansweredAndLastWriterWins) {
  SyncQuestion unanswered;
  // The caller gets back the very object it passed in, so it may read the answer from either.
  SyncQuestion& same = EventManager::SyncBroadcast(unanswered);
  EXPECT_EQ(&same, &unanswered);
  EXPECT_EQ(unanswered.answer, -1);
  EXPECT_EQ(unanswered.note, "default");

  struct Answerer {
    int value;
    std::vector<int>* seenBefore;
    // Works on the caller's object, so each listener sees what the one before it left: the first
    // finds the default -1, the second finds 1 and replaces it with 2.
    void OnAsk(SyncQuestion& q) {
      seenBefore->push_back(q.answer);
      q.answer = value;
    }
  };
  std::vector<int> seenBefore;
  Answerer first{1, &seenBefore}, second{2, &seenBefore};
  EventManager::Subscribe<&Answerer::OnAsk>(&first);
  EventManager::Subscribe<&Answerer::OnAsk>(&second);
  SyncQuestion q;
  EventManager::SyncBroadcast(q);
  EXPECT_EQ(q.answer, 2);
  EXPECT_EQ(seenBefore, (std::vector<int>{-1, 1}));
}

TEST_F(BusTest, DestroyedReceiverIsSkippedWithoutBeingTouched) {
  // Does not unsubscribe in a destructor of its own, unlike Owned above; the bus has to notice
  // through Living that the receiver is gone.
  struct Component : Living {
    std::vector<std::string>* journal;
    std::string name;
    Component(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
    void OnPing(const EvPing&) { journal->push_back(name); }
  };
  std::vector<std::string> journal;
  auto first = std::make_unique<Component>(&journal, "first");
  auto doomed = std::make_unique<Component>(&journal, "doomed");
  auto last = std::make_unique<Component>(&journal, "last");
  // Freed during the dispatch, before its turn: under ASan any touch of it fails the test.
  struct Killer {
    std::unique_ptr<Component>* victim;
    void OnPing(const EvPing&) { victim->reset(); }
  } killer{&doomed};
  EventManager::Subscribe<&Component::OnPing>(first.get());
  EventManager::Subscribe<&Killer::OnPing>(&killer);
  EventManager::Subscribe<&Component::OnPing>(doomed.get());
  EventManager::Subscribe<&Component::OnPing>(last.get());

  EventManager::Broadcast(EvPing{});
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "last"}));
  journal.clear();
  // Once more, now that the receiver has been dead since before the dispatch began. The killer
  // runs again too, but its pointer is already null and the reset does nothing.
  EventManager::Broadcast(EvPing{});
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "last"}));
}

TEST_F(BusTest, ExceptionEndsOnlyThatDispatch) {
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}}, b{"B", &journal, {}}, c{"C", &journal, {}};
  b.onPing = [](Recorder&, const EvPing& ev) {
    if (ev.value == 1) throw std::runtime_error("boom");
  };
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Subscribe<&Recorder::OnPing>(&b);
  EventManager::Subscribe<&Recorder::OnPing>(&c);
  // The exception reaches the sender, and C, which comes after the throwing listener, is not
  // called. The next broadcast shows that all three subscriptions survived it.
  EXPECT_THROW(EventManager::Broadcast(EvPing{1}), std::runtime_error);
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1", "B:1"}));
  journal.clear();
  EventManager::Broadcast(EvPing{2});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:2", "B:2", "C:2"}));
}

TEST_F(BusTest, TypeArgumentsAreSeparateKeys) {
  int bools = 0, ints = 0;
  // A lambda cannot be compared, so the two pointers stand for the entry, and Unsubscribe below
  // needs the same two.
  EventManager::Subscribe<EvSetVariable<bool>>(&bools, &bools,
                                               [&](const EvSetVariable<bool>&) { ++bools; });
  EventManager::Subscribe<EvSetVariable<int>>(&ints, &ints,
                                              [&](const EvSetVariable<int>&) { ++ints; });
  EventManager::Broadcast(EvSetVariable<bool>{true});
  EventManager::Broadcast(EvSetVariable<bool>{false});
  EventManager::Broadcast(EvSetVariable<int>{3});
  EXPECT_EQ(bools, 2);
  EXPECT_EQ(ints, 1);
  EventManager::Unsubscribe<EvSetVariable<bool>>(&bools, &bools);
  EventManager::Broadcast(EvSetVariable<bool>{true});
  EventManager::Broadcast(EvSetVariable<int>{3});
  EXPECT_EQ(bools, 2);
  EXPECT_EQ(ints, 2);
}

// Global because a plain function has no receiver to keep state in. The test resets it first,
// since the value would carry over if the tests run repeatedly in one process.
int gFreeCalls = 0;
void FreeListener(const EvOther&) { ++gFreeCalls; }

TEST_F(BusTest, FreeFunctionsAndCleanUp) {
  gFreeCalls = 0;
  EventManager::Subscribe<&FreeListener>();
  EventManager::Broadcast(EvOther{});
  EventManager::CleanUp();
  EventManager::Broadcast(EvOther{});
  EXPECT_EQ(gFreeCalls, 1);
  EventManager::Subscribe<&FreeListener>();
  EventManager::Broadcast(EvOther{});
  EventManager::Unsubscribe<&FreeListener>();
  EventManager::Broadcast(EvOther{});
  EXPECT_EQ(gFreeCalls, 2);
}

TEST_F(BusTest, CleanUpDuringDispatchCallsNobodyElse) {
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}}, b{"B", &journal, {}};
  // Wipes the bus from inside a call. B is not reached by the running dispatch, the second
  // broadcast finds nobody, and a fresh subscription afterwards works again.
  a.onPing = [](Recorder&, const EvPing&) { EventManager::CleanUp(); };
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  EventManager::Subscribe<&Recorder::OnPing>(&b);
  EventManager::Broadcast(EvPing{1});
  EventManager::Broadcast(EvPing{2});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1"}));
  EventManager::Subscribe<&Recorder::OnPing>(&b);
  EventManager::Broadcast(EvPing{3});
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1", "B:3"}));
}

// The observer is a plain function pointer and cannot capture anything, so the type keys it hears
// are collected here, in the order sent.
std::vector<const void*> gObserved;
void Observe(const void* type) { gObserved.push_back(type); }

TEST_F(BusTest, TheObserverHearsEveryNotificationSentBeforeItsListeners) {
  gObserved.clear();
  std::vector<std::string> journal;
  Recorder a{"A", &journal, {}};
  a.onPing = [](Recorder& r, const EvPing&) {
    r.journal->push_back("seen " + std::to_string(gObserved.size()));
  };
  EventManager::Subscribe<&Recorder::OnPing>(&a);
  // Setting an observer returns the previous one; null shows that none was installed before.
  ASSERT_EQ(EventManager::SetBroadcastObserver(&Observe), nullptr);
  EventManager::Broadcast(EvPing{1});
  // Nobody listens to EvOther, but it was sent; a request is a question, not news.
  EventManager::Broadcast(EvOther{});
  SyncQuestion q;
  EventManager::SyncBroadcast(q);
  EXPECT_EQ(EventManager::SetBroadcastObserver(nullptr), &Observe);
  EventManager::Broadcast(EvPing{2});
  EXPECT_EQ(gObserved, (std::vector<const void*>{EventManager::TypeKeyOf<EvPing>(),
                                                 EventManager::TypeKeyOf<EvOther>()}));
  // The size of 1 inside A's first call shows that the observer ran before the listener. It stays
  // at 2 in the last call: the observer was taken off before that broadcast, and the request was
  // not reported.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1", "seen 1", "A:2", "seen 2"}));
}

}  // namespace
}  // namespace tc
