#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <ranges>
#include <utility>
#include <vector>

#include "platform/engine/Random.h"

namespace tc {

// A lazy Fisher-Yates shuffle. Each enumeration copies the source when its first element is
// asked for and draws one number from the engine's random source (or the one given) per element
// taken, so taking the first k elements costs k draws, and every enumeration gives a new order.
template <std::ranges::view V>
  requires std::ranges::input_range<const V>
class ShuffleView : public std::ranges::view_interface<ShuffleView<V>> {
 public:
  using Element = std::ranges::range_value_t<const V>;

  class Iterator {
   public:
    using value_type = Element;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Element& operator*() const { return state_->buffer[state_->j]; }
    Iterator& operator++() {
      State& s = *state_;
      // The element just yielded leaves the buffer; the one it displaced takes its slot.
      if (s.j != s.i) s.buffer[s.j] = std::move(s.buffer[s.i]);
      ++s.i;
      Draw();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator& it, std::default_sentinel_t) {
      return !it.state_ || it.state_->i >= it.state_->buffer.size();
    }

   private:
    friend class ShuffleView;
    struct State {
      std::vector<Element> buffer;
      size_t i = 0;
      size_t j = 0;
      platform::Random* random = nullptr;
    };
    Iterator(const V& source, platform::Random* random) : state_(std::make_shared<State>()) {
      state_->random = random;
      for (auto&& e : source) state_->buffer.push_back(e);
      Draw();
    }
    void Draw() {
      State& s = *state_;
      if (s.i >= s.buffer.size()) return;
      platform::Random& random = s.random ? *s.random : platform::Random::Current();
      s.j = static_cast<size_t>(random.Range(static_cast<int>(s.i), static_cast<int>(s.buffer.size())));
    }

    std::shared_ptr<State> state_;
  };

  ShuffleView() = default;
  explicit ShuffleView(V source, platform::Random* random = nullptr)
      : source_(std::move(source)), random_(random) {}

  Iterator begin() const { return Iterator(source_, random_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  V source_{};
  platform::Random* random_ = nullptr;
};

class EnumerableExtensions {
 public:
  // The source is read when enumeration begins, not now; an lvalue source is referred to and
  // must outlive the enumeration, an rvalue one is kept.
  template <std::ranges::viewable_range R>
  static auto Shuffle(R&& source) {
    return ShuffleView<std::views::all_t<R>>(std::views::all(std::forward<R>(source)));
  }
  template <std::ranges::viewable_range R>
  static auto Shuffle(R&& source, platform::Random& random) {
    return ShuffleView<std::views::all_t<R>>(std::views::all(std::forward<R>(source)), &random);
  }
};

}  // namespace tc
