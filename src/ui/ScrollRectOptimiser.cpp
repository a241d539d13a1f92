/*
 * Holds the parts of the recycling list that do not depend on the row type. Animator states find
 * the list above their row and report the end of a lift or lower, which drives the climb. The axis
 * helpers let the list use one scroll coordinate for both directions.
 */
#include "ui/ScrollRectOptimiser.h"

namespace tc {

void ScrollElementStateBase::OnStateUpdate(platform::Animator& animator, const platform::AnimatorStateInfo& info, int) {
  if (info.normalizedTime >= 1.f && !animator.IsInTransition(0)) TryReport(animator);
}

void ScrollElementStateBase::OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo&, int) {
  TryReport(animator);
}

void ScrollElementStateBase::TryReport(platform::Animator& animator) {
  if (reported) return;
  // Set before Report, so a state exit triggered from inside the report cannot report again.
  reported = true;
  if (auto* list = animator.GetGameObject().GetComponentInParent<IScrollRectOptimiser>()) Report(*list);
}

bool RowLift::Get(const platform::Component& row) const {
  if (const auto* a = animator.Get<platform::Animator>(row)) return a->GetBool("Up");
  return up_;
}

void RowLift::Set(const platform::Component& row, bool up) {
  // The flag is stored even when an animator exists, and Get falls back to it when none resolves.
  up_ = up;
  if (auto* a = animator.Get<platform::Animator>(row)) a->SetBool("Up", up);
}

namespace scroll_detail {

float GetAxis(const platform::GameObject& o, bool vertical) {
  if (const auto* rt = o.GetComponent<platform::RectTransform>()) {
    // Negating x makes the position grow as content moves left: an x of -200 reads as 200. SetAxis
    // applies the same negation on writing.
    return vertical ? rt->anchoredPosition.y : -rt->anchoredPosition.x;
  }
  const auto p = o.GetTransform().LocalPosition();
  return vertical ? p.y : -p.x;
}

void SetAxis(platform::GameObject& o, bool vertical, float value) {
  if (auto* rt = o.GetComponent<platform::RectTransform>()) {
    (vertical ? rt->anchoredPosition.y : rt->anchoredPosition.x) = vertical ? value : -value;
    return;
  }
  auto p = o.GetTransform().LocalPosition();
  (vertical ? p.y : p.x) = vertical ? value : -value;
  o.GetTransform().SetLocalPosition(p);
}

float SizeAlong(const platform::GameObject& o, bool vertical) {
  const auto* rt = o.GetComponent<platform::RectTransform>();
  if (!rt) return 0.f;
  // Before the first layout (or headless without one) the authored size stands.
  const platform::Vector2 size = rt->LaidOut() ? rt->Size() : rt->sizeDelta;
  return vertical ? size.y : size.x;
}

void SetSizeAlong(platform::GameObject& o, bool vertical, float value) {
  if (auto* rt = o.GetComponent<platform::RectTransform>()) (vertical ? rt->sizeDelta.y : rt->sizeDelta.x) = value;
}

float TemplateSizeAlong(const platform::Template& t, bool vertical) {
  if (t.Roots().empty()) return 0.f;
  for (const auto& c : t.Roots().front().components) {
    const auto it = c.settings.find("sizeDelta");
    // Reads the size from the template's stored settings, without making a row: [600, 120] gives
    // 120 for a vertical list and 600 for a horizontal one.
    if (it != c.settings.end() && it->is_array() && it->size() == 2 && (*it)[vertical ? 1 : 0].is_number()) {
      return (*it)[vertical ? 1 : 0].get<float>();
    }
  }
  return 0.f;
}

}  // namespace scroll_detail

}  // namespace tc
