#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/ObjectRef.h"
#include "platform/present/Widgets.h"
#include "runtime/AnimableBase.h"
#include "runtime/EasingFunction.h"

namespace tc {

// What a row's lift and lower states report to the list they sit in.
class IScrollRectOptimiser : public platform::Component {
 public:
  virtual void OnElementIsUp() = 0;
  virtual void OnElementIsDown() = 0;
};

// A row view of a recycling list of T.
template <class T>
class IListOptimisedElement : public platform::Component {
 public:
  virtual const T& data() const = 0;
  // The lifted state: the animator bool "Up".
  virtual bool Up() const = 0;
  virtual void SetUp(bool up) = 0;
  // Shows this item at this index.
  virtual void Refresh(int index, const T& item) = 0;
  virtual void Refresh() = 0;
  // A climb step is passing `target`'s row.
  virtual void Animate(float /*progress*/, const T& /*target*/) {}
  virtual void UpdateIndexInArray(int /*index*/) {}
};

// A row's lifted state: the bool "Up" of the row's animator when it has one, whose lift and
// lower states then report to the list; a plain flag otherwise.
class RowLift {
 public:
  platform::ObjectRef animator;  // empty: the row has none

  bool Get(const platform::Component& row) const;
  void Set(const platform::Component& row, bool up);

 private:
  bool up_ = false;
};

// The lift and lower states of a row's animator: each reports once a visit, at the end of its
// clip or when the state is left, whichever comes first. The animator keeps one behaviour per
// state for its life, and a pooled row is lifted again in a later climb.
class ScrollElementStateBase : public platform::StateMachineBehaviour {
 public:
  bool reported = false;
  void OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) override {
    reported = false;
  }
  void OnStateUpdate(platform::Animator& animator, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo& info, int layer) override;

 protected:
  virtual void Report(IScrollRectOptimiser& list) = 0;

 private:
  void TryReport(platform::Animator& animator);
};
class ScrollElementUpState : public ScrollElementStateBase {
 protected:
  void Report(IScrollRectOptimiser& list) override { list.OnElementIsUp(); }
};
class ScrollElementDownState : public ScrollElementStateBase {
 protected:
  void Report(IScrollRectOptimiser& list) override { list.OnElementIsDown(); }
};

namespace scroll_detail {

// The visible rows by index, kept sorted in one vector: a row coming into view reuses the
// vector's room instead of allocating a node.
template <class W>
class VisibleRows {
 public:
  using value_type = std::pair<int, W*>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  iterator begin() { return rows_.begin(); }
  iterator end() { return rows_.end(); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }
  bool empty() const { return rows_.empty(); }
  size_t size() const { return rows_.size(); }
  void clear() { rows_.clear(); }

  const_iterator find(int index) const {
    const auto it = Lower(index);
    return it != rows_.end() && it->first == index ? it : rows_.end();
  }
  size_t count(int index) const { return find(index) != rows_.end() ? 1 : 0; }
  W*& operator[](int index) {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), index,
                               [](const value_type& v, int i) { return v.first < i; });
    if (it == rows_.end() || it->first != index) it = rows_.insert(it, {index, nullptr});
    return it->second;
  }
  size_t erase(int index) {
    const auto it = find(index);
    if (it == rows_.end()) return 0;
    rows_.erase(it);
    return 1;
  }
  iterator erase(iterator it) { return rows_.erase(it); }

 private:
  const_iterator Lower(int index) const {
    return std::lower_bound(rows_.begin(), rows_.end(), index,
                            [](const value_type& v, int i) { return v.first < i; });
  }
  std::vector<value_type> rows_;
};
// Positions along the scroll axis: local y of a vertical list, minus local x of a horizontal
// one, in layout units (a UI object's anchored position).
float GetAxis(const platform::GameObject& o, bool vertical);
void SetAxis(platform::GameObject& o, bool vertical, float value);
float SizeAlong(const platform::GameObject& o, bool vertical);
void SetSizeAlong(platform::GameObject& o, bool vertical, float value);
// The row template's size along the axis; 0 when it has no rectangle.
float TemplateSizeAlong(const platform::Template& t, bool vertical);
}  // namespace scroll_detail

template <class T, class W>
class ScrollRectOptimiser;

// One climb step: the moving row passes its neighbour while the list scrolls along.
template <class T, class W>
class ScrollElementAnimation : public AnimableBase {
 public:
  ScrollElementAnimation(ScrollRectOptimiser<T, W>& list, int elementIndex, bool rising, float scrollTarget,
                         int32_t durationMs, std::function<void()> onComplete)
      : AnimableBase(TimerType::EngineGraphic, 0, durationMs, std::move(onComplete)),
        scrollRectOptimiser(list),
        elementIndex(elementIndex),
        targetElementIndex(rising ? elementIndex - 1 : elementIndex + 1),
        scrollStartPosition(list.ContentPosition()),
        scrollTargetPosition(scrollTarget) {
    if (W* row = list.RowAt(elementIndex)) {
      elementStartPosition = list.GetPosition(*row);
      elementTargetPosition = elementStartPosition + (rising ? list.ElementSize() : -list.ElementSize());
    }
  }

  ScrollRectOptimiser<T, W>& scrollRectOptimiser;
  int elementIndex;
  int targetElementIndex;
  float elementStartPosition = 0.f;
  float elementTargetPosition = 0.f;
  float scrollStartPosition;
  float scrollTargetPosition;
  EasingFunction::Ease positionEase = EasingFunction::Ease::Linear;

 protected:
  void Animate(float t) override {
    const float e = EasingFunction::GetEasingFunction(positionEase)(0.f, 1.f, t);
    auto& list = scrollRectOptimiser;
    // After the swap the element index holds the passed row: it is left alone.
    if (W* row = swapped_ ? nullptr : list.RowAt(elementIndex)) {
      list.SetPosition(*row, elementStartPosition + (elementTargetPosition - elementStartPosition) * e);
      if (targetElementIndex >= 0 && targetElementIndex < static_cast<int>(list.Items().size())) {
        row->Animate(e, list.Items()[static_cast<size_t>(targetElementIndex)]);
      }
    }
    list.SetContentPosition(scrollStartPosition + (scrollTargetPosition - scrollStartPosition) * e);
  }
  void OnTimerComplete() override {
    // The climbing row reaches its place and the passed row's score before they swap.
    Animate(1.f);
    swapped_ = true;
    scrollRectOptimiser.SwapElements(elementIndex, targetElementIndex);
    CompleteAnimation();
  }

 private:
  bool swapped_ = false;
};

// A scroll view that keeps only the visible rows: the content is sized for the whole list, a
// layout group sits at the first visible row and row views are reused from a pool.
template <class T, class W>
class ScrollRectOptimiser : public IScrollRectOptimiser {
 public:
  static constexpr int32_t kStepMs = 300;

  platform::TemplateRef rowTemplate;
  platform::ObjectRef content;
  platform::ObjectRef layoutGroup;
  platform::ObjectRef viewPort;
  platform::ObjectRef scrollrect;
  float startAnimatonOffset = 0.1f;

  void Serialize(platform::Archive& a) override {
    a.Field("rowTemplate", rowTemplate)
        .Field("content", content)
        .Field("layoutGroup", layoutGroup)
        .Field("viewPort", viewPort)
        .Field("scrollrect", scrollrect)
        .Field("startAnimatonOffset", startAnimatonOffset);
  }

  void Init(std::vector<T> list) {
    DisposeStep();
    for (auto& [i, row] : visibleElements_) {
      if (row == animatedElement_) continue;
      Park(row);
    }
    visibleElements_.clear();
    if (animatedElement_) {
      // A climb cut short: its row goes back to the pool as well.
      animatedElement_->SetUp(false);
      Park(animatedElement_);
      animatedElement_ = nullptr;
    }
    items_ = std::move(list);
    contentSize_ = elementSize_ * static_cast<float>(items_.size());
    if (platform::GameObject* c = Content()) scroll_detail::SetSizeAlong(*c, isVertical_, contentSize_);
    OnValueChanged();
  }

  void RefreshView() {
    for (auto& [i, row] : visibleElements_) row->Refresh();
  }

  float ClampContentPosition(float x) const {
    return std::clamp(x, 0.f, std::max(0.f, contentSize_ - ViewSize()));
  }
  float GetCenteredPosition(int i) const {
    return ClampContentPosition((static_cast<float>(i) + 0.5f) * elementSize_ - ViewSize() * 0.5f);
  }
  void SetScrollPosition(float x) {
    SetContentPosition(x);
    OnValueChanged();
  }
  void SetFocusOn(int i) { SetScrollPosition(GetCenteredPosition(i)); }

  float GetPosition(const platform::Component& c) const {
    return scroll_detail::GetAxis(c.GetGameObject(), isVertical_);
  }
  void SetPosition(platform::Component& c, float v) { scroll_detail::SetAxis(c.GetGameObject(), isVertical_, v); }

  // Plays a climb of the row at `from` to `to`, one 300 ms step per place.
  void Animate(int from, int to, std::function<void(W&)> action) {
    onAnimationComplete_ = std::move(action);
    indexFrom_ = from;
    indexTo_ = to;
    const float f = to < from ? 1.f - startAnimatonOffset : startAnimatonOffset;
    SetScrollPosition(ClampContentPosition(elementSize_ * static_cast<float>(from) - f * (ViewSize() - elementSize_)));
    if (W* row = RowAt(from)) {
      animatedElement_ = row;
      row->SetUp(true);
      // Without an animator there is no lift to wait for.
      if (!row->GetGameObject().template GetComponent<platform::Animator>()) OnElementIsUp();
    }
  }

  void SwapElements(int a, int b) {
    const int n = static_cast<int>(items_.size());
    if (a < 0 || b < 0 || a >= n || b >= n) return;
    indexFrom_ = b;
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    W* ra = RowAt(a);
    W* rb = RowAt(b);
    if (ra) ra->UpdateIndexInArray(b);
    if (rb) rb->UpdateIndexInArray(a);
    visibleElements_.erase(a);
    visibleElements_.erase(b);
    if (ra) visibleElements_[b] = ra;
    if (rb) visibleElements_[a] = rb;
    OnValueChanged();
  }

  void OnElementIsUp() override {
    if (!animatedElement_) return;
    platform::GameObject* c = Content();
    platform::GameObject* g = LayoutGroup();
    if (c && g) {
      // Out of the layout, at the same place in the content's frame.
      const float inGroup = GetPosition(*animatedElement_);
      const float groupPos = scroll_detail::GetAxis(*g, isVertical_);
      animatedElement_->GetTransform().SetParent(&c->GetTransform(), false);
      SetPosition(*animatedElement_, inGroup + groupPos);
    }
    StartStep();
  }
  void OnElementIsDown() override { animatedElement_ = nullptr; }

  // The visible rows follow the content's position (the scroll view's own value is not used).
  void OnValueChanged() {
    const int count = static_cast<int>(items_.size());
    const float p = ContentPosition();
    const float view = ViewSize();
    int first = 0;
    int last = -1;
    if (count > 0 && elementSize_ > 0.f) {
      first = std::max(0, static_cast<int>(std::floor(p / elementSize_)));
      last = std::min(count - 1, static_cast<int>(std::floor((p + view) / elementSize_)) + (animatedElement_ ? 1 : 0));
    }
    for (auto it = visibleElements_.begin(); it != visibleElements_.end();) {
      if ((it->first < first || it->first > last) && it->second != animatedElement_) {
        Park(it->second);
        it = visibleElements_.erase(it);
      } else {
        ++it;
      }
    }
    if (platform::GameObject* g = LayoutGroup()) scroll_detail::SetAxis(*g, isVertical_, -(elementSize_ * static_cast<float>(first)));
    for (int i = first; i <= last; ++i) {
      if (visibleElements_.count(i)) continue;
      W* row = TakeRow();
      if (!row) return;
      row->GetGameObject().SetActive(true);
      row->Refresh(i, items_[static_cast<size_t>(i)]);
      visibleElements_[i] = row;
    }
    // Rows lie in index order under the layout group.
    for (int i = first; i <= last; ++i) {
      if (W* row = RowAt(i); row && row != animatedElement_) row->GetTransform().SetAsLastSibling();
    }
  }

  // For tests and benches.
  const std::vector<T>& Items() const { return items_; }
  float ElementSize() const { return elementSize_; }
  float ViewSize() const {
    const platform::GameObject* v = viewPort.Resolve(*this);
    return v ? scroll_detail::SizeAlong(*v, isVertical_) : 0.f;
  }
  float ContentSize() const { return contentSize_; }
  float ContentPosition() const {
    const platform::GameObject* c = Content();
    return c ? scroll_detail::GetAxis(*c, isVertical_) : 0.f;
  }
  void SetContentPosition(float x) {
    if (platform::GameObject* c = Content()) scroll_detail::SetAxis(*c, isVertical_, x);
  }
  W* RowAt(int index) const {
    const auto it = visibleElements_.find(index);
    return it == visibleElements_.end() ? nullptr : it->second;
  }
  const scroll_detail::VisibleRows<W>& VisibleElements() const { return visibleElements_; }
  int RowsMade() const { return rowsMade_; }
  W* AnimatedElementOrNull() const { return animatedElement_; }
  bool Climbing() const { return elementAnimationOrNull_ != nullptr; }
  // False when the row template could not be used (no size along the axis).
  bool Usable() const { return elementSize_ > 0.f; }

 protected:
  void Awake() override {
    if (auto* sr = scrollrect.template Get<platform::ScrollRect>(*this)) isVertical_ = sr->vertical;
    elementSize_ = MeasureRow();
    if (elementSize_ <= 0.f) {
      platform::Log::Error("[ScrollRectOptimiser] the row template '" + rowTemplate.Path() +
                           "' has no size along the scroll axis: the list stays empty");
      elementSize_ = 0.f;
    }
    if (auto* sr = scrollrect.template Get<platform::ScrollRect>(*this)) {
      sr->onValueChanged.AddListener([this](const platform::Vector2&) {
        if (listening_) OnValueChanged();
      }, Life());
    }
  }
  void OnEnable() override { listening_ = true; }
  void OnDisable() override { listening_ = false; }
  void OnDestroy() override { DisposeStep(); }

  // The row template's size along the axis (overridable by lists that make rows in code).
  virtual float MeasureRow() {
    const auto t = rowTemplate.Empty() ? nullptr : rowTemplate.Get();
    return t ? scroll_detail::TemplateSizeAlong(*t, isVertical_) : 0.f;
  }
  virtual W* CreateRow(platform::Transform& parent) {
    platform::GameObject* o = platform::Instantiate(rowTemplate.Get(), &parent);
    return o ? o->GetComponent<W>() : nullptr;
  }

  bool isVertical_ = true;

 private:
  platform::GameObject* Content() const { return content.Resolve(*this); }
  platform::GameObject* LayoutGroup() const { return layoutGroup.Resolve(*this); }

  void Park(W* row) {
    row->GetGameObject().SetActive(false);
    pool_.push_back(row);
  }
  W* TakeRow() {
    if (!pool_.empty()) {
      W* row = pool_.back();
      pool_.pop_back();
      return row;
    }
    platform::GameObject* g = LayoutGroup();
    if (!g || elementSize_ <= 0.f) return nullptr;
    W* row = CreateRow(g->GetTransform());
    if (row) ++rowsMade_;
    return row;
  }

  void StartStep() {
    const float p = ContentPosition();
    const float c = GetCenteredPosition(indexTo_);
    const int n = std::max(1, std::abs(indexTo_ - indexFrom_));
    elementAnimationOrNull_ = std::make_unique<ScrollElementAnimation<T, W>>(
        *this, indexFrom_, indexTo_ < indexFrom_, p + (c - p) / static_cast<float>(n), kStepMs,
        [this] { OnAnimationCompleted(); });
  }

  void OnAnimationCompleted() {
    // Freed after the call unwinds: the step's own completion is on the stack.
    retired_ = std::move(elementAnimationOrNull_);
    if (indexFrom_ != indexTo_) {
      StartStep();
      return;
    }
    W* row = animatedElement_;
    if (row) {
      if (platform::GameObject* g = LayoutGroup()) {
        row->GetTransform().SetParent(&g->GetTransform(), false);
      }
      row->SetUp(false);
      if (!row->GetGameObject().template GetComponent<platform::Animator>()) animatedElement_ = nullptr;
    }
    OnValueChanged();
    auto action = std::move(onAnimationComplete_);
    onAnimationComplete_ = nullptr;
    if (action && row) action(*row);
  }

  void DisposeStep() {
    if (elementAnimationOrNull_) elementAnimationOrNull_->Dispose();
    elementAnimationOrNull_.reset();
  }

  std::vector<T> items_;
  float elementSize_ = 0.f;
  float contentSize_ = 0.f;
  scroll_detail::VisibleRows<W> visibleElements_;
  std::vector<W*> pool_;  // parked rows, the last parked taken first
  W* animatedElement_ = nullptr;
  int indexFrom_ = 0;
  int indexTo_ = 0;
  std::function<void(W&)> onAnimationComplete_;
  std::unique_ptr<ScrollElementAnimation<T, W>> elementAnimationOrNull_;
  std::unique_ptr<ScrollElementAnimation<T, W>> retired_;
  int rowsMade_ = 0;
  bool listening_ = false;
};

}  // namespace tc
