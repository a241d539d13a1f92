#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace tc {

template <class T>
struct BasketElement {
  T Value{};
  int32_t BasketIndex = 0;
};

// The generator's queue of open tiles, sorted by how many pairings it took to open them:
// basket 0 holds the tiles free at the start, basket b + 1 what a tile of basket b uncovered.
template <class T>
class Baskets {
 public:
  using Element = BasketElement<T>;

  int32_t Count() const { return count_; }
  int32_t CurrentFirstQueueIndex() const { return currentFirstQueueIndex_; }
  std::span<const std::vector<Element>> Lists() const {
    return {baskets_.data(), static_cast<size_t>(used_)};
  }

  Element Add(const T& value) { return AddAt(value, 0); }
  Element Add(const T& value, const Element& parent) {
    return AddAt(value, parent.BasketIndex + 1);
  }

  // Removes the element with that value from its basket; the others keep their order.
  void Remove(const Element& element) {
    if (element.BasketIndex < 0 || element.BasketIndex >= used_) {
      return;
    }
    auto& basket = baskets_[element.BasketIndex];
    const auto it = std::find_if(basket.begin(), basket.end(),
                                 [&](const Element& e) { return e.Value == element.Value; });
    if (it == basket.end()) return;
    basket.erase(it);
    --count_;
    if (element.BasketIndex == currentFirstQueueIndex_) {
      while (currentFirstQueueIndex_ < used_ && baskets_[currentFirstQueueIndex_].empty()) {
        ++currentFirstQueueIndex_;
      }
    }
  }

  // The elements of the first non-empty basket and of up to `depth` baskets after it, basket
  // after basket.
  std::vector<Element> Get(int32_t depth) const {
    std::vector<Element> out;
    Get(depth, out);
    return out;
  }
  void Get(int32_t depth, std::vector<Element>& out) const {
    out.clear();
    const int64_t last =
        std::min<int64_t>(static_cast<int64_t>(currentFirstQueueIndex_) + std::max(depth, 0),
                          static_cast<int64_t>(used_) - 1);
    for (int64_t i = currentFirstQueueIndex_; i <= last; ++i) {
      out.insert(out.end(), baskets_[i].begin(), baskets_[i].end());
    }
  }

  // The baskets are emptied, not freed: the generator clears its queue for every run.
  void Clear() {
    for (int32_t i = 0; i < used_; ++i) baskets_[static_cast<size_t>(i)].clear();
    used_ = 0;
    count_ = 0;
    currentFirstQueueIndex_ = 0;
  }

 private:
  Element AddAt(const T& value, int32_t index) {
    if (index == used_) {
      if (used_ == static_cast<int32_t>(baskets_.size())) baskets_.emplace_back();
      ++used_;
    }
    const Element element{value, index};
    baskets_[index].push_back(element);
    ++count_;
    if (currentFirstQueueIndex_ > index) currentFirstQueueIndex_ = index;
    return element;
  }

  // Baskets past `used_` are empty ones kept from an earlier run.
  std::vector<std::vector<Element>> baskets_;
  int32_t used_ = 0;
  int32_t currentFirstQueueIndex_ = 0;
  int32_t count_ = 0;
};

}  // namespace tc
