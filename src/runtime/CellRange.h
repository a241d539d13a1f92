#pragma once

#include <cstddef>
#include <iterator>

namespace tc {

// A lazy walk over grid cells from start towards end by step. Its arguments are captured when
// it is made, and every begin() enumerates again from start. Walk gives the order:
// Walk::Step moves a cell on to the next candidate, Walk::Settle moves a candidate on to the
// first cell inside the range and answers false when none is left.
template <class Cell, class Walk>
class CellRange {
 public:
  class Iterator {
   public:
    using value_type = Cell;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    const Cell& operator*() const { return cell_; }
    const Cell* operator->() const { return &cell_; }
    Iterator& operator++() {
      Walk::Step(step_, cell_);
      done_ = !Walk::Settle(start_, end_, step_, cell_);
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.done_ == b.done_ && (a.done_ || a.cell_ == b.cell_);
    }
    friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.done_; }

   private:
    friend class CellRange;
    Iterator(const Cell& start, const Cell& end, const Cell& step)
        : start_(start), end_(end), step_(step), cell_(start) {
      done_ = !Walk::Settle(start_, end_, step_, cell_);
    }

    Cell start_, end_, step_;
    Cell cell_;
    bool done_ = true;
  };

  CellRange(const Cell& start, const Cell& end, const Cell& step)
      : start_(start), end_(end), step_(step) {}

  Iterator begin() const { return Iterator(start_, end_, step_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  Cell start_;
  Cell end_;
  Cell step_;
};

}  // namespace tc
