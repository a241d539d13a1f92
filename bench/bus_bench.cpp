// The bus beside libsigc++ and Boost.Signals2 doing the same work: N member listeners of one
// payload type, each adding the payload into its own total.

#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include <boost/signals2.hpp>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "events/EventManager.h"

namespace {

struct EvPing {
  int value = 0;
};

// Handed over by non-const reference, so a listener writes its answer into the caller's own
// object.
struct SyncAsk : tc::Request {
  int answer = 0;
};

// The bus and the signals are given the address of each listener, so a vector of them must keep
// its size once they are connected.
struct Listener {
  long total = 0;
  void OnPing(const EvPing& ev) { total += ev.value; }
  void OnAsk(SyncAsk& ask) { ask.answer += 1; }
};

void BM_Bus_Broadcast(benchmark::State& state) {
  tc::EventManager::CleanUp();
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  for (auto& l : listeners) tc::EventManager::Subscribe<&Listener::OnPing>(&l);
  tc::EventManager::Broadcast(EvPing{1});  // the first dispatch of a type finds its list
  // Read after the listeners are made and the first dispatch is done, so that only the repeated
  // dispatches are counted.
  const long before = AllocationCount();
  for (auto _ : state) tc::EventManager::Broadcast(EvPing{1});
  const long allocs = AllocationCount() - before;
  state.counters["allocs_per_dispatch"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations());
  // An item is one delivery, not one dispatch: 1,000 iterations with 200 listeners make 200,000
  // items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  benchmark::DoNotOptimize(listeners.front().total);
  // The bus is static and outlives this function while the listeners do not, so it is cleaned
  // before the vector goes.
  tc::EventManager::CleanUp();
}
BENCHMARK(BM_Bus_Broadcast)->Arg(1)->Arg(10)->Arg(200);

void BM_Sigc_Emit(benchmark::State& state) {
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  // Declared after the listeners and so destroyed before them; the slots never outlive the objects
  // they point to.
  sigc::signal<void(const EvPing&)> signal;
  for (auto& l : listeners) signal.connect(sigc::mem_fun(l, &Listener::OnPing));
  for (auto _ : state) signal.emit(EvPing{1});
  state.SetItemsProcessed(state.iterations() * state.range(0));
  benchmark::DoNotOptimize(listeners.front().total);
}
BENCHMARK(BM_Sigc_Emit)->Arg(1)->Arg(10)->Arg(200);

void BM_Signals2_Emit(benchmark::State& state) {
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  boost::signals2::signal<void(const EvPing&)> signal;
  for (auto& l : listeners) {
    Listener* p = &l;
    // Captures the pointer by value, so the slot depends on the listener alone and not on a
    // variable of the loop.
    signal.connect([p](const EvPing& ev) { p->OnPing(ev); });
  }
  for (auto _ : state) signal(EvPing{1});
  state.SetItemsProcessed(state.iterations() * state.range(0));
  benchmark::DoNotOptimize(listeners.front().total);
}
BENCHMARK(BM_Signals2_Emit)->Arg(1)->Arg(10)->Arg(200);

void BM_Bus_SyncBroadcast(benchmark::State& state) {
  tc::EventManager::CleanUp();
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  for (auto& l : listeners) tc::EventManager::Subscribe<&Listener::OnAsk>(&l);
  for (auto _ : state) {
    // Made anew each round, so the answer starts from 0 and one listener brings it to 1.
    SyncAsk ask;
    benchmark::DoNotOptimize(tc::EventManager::SyncBroadcast(ask).answer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  tc::EventManager::CleanUp();
}
BENCHMARK(BM_Bus_SyncBroadcast)->Arg(1);

// Many subscriptions followed by one dispatch stay linear in the number of receivers.
void BM_Bus_SubscribeChurn(benchmark::State& state) {
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (auto& l : listeners) tc::EventManager::Subscribe<&Listener::OnPing>(&l);
    tc::EventManager::Broadcast(EvPing{1});
    // Part of the timed round. It drops this round's subscriptions, so that the next one starts
    // from an empty bus and does not add another 500 to it.
    tc::EventManager::CleanUp();
  }
  // One item covers a receiver's subscription, its delivery and its share of the clean-up.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  benchmark::DoNotOptimize(listeners.front().total);
}
BENCHMARK(BM_Bus_SubscribeChurn)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
