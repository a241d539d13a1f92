#include "app/Placement.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"
#include "platform/present/Screen.h"
#include "platform/present/Widgets.h"

namespace tc {

namespace {

using platform::GameObject;
using platform::ScreenRect;

constexpr float kSlack = 1.f;  // rounding of the layout, in pixels

struct Placed {
  const GameObject* object;
  ScreenRect rect;
  const GameObject* buttonOrNull;  // a text: the button it labels, if it is a label
  bool scrolls;
};

std::string PathBelow(const GameObject& object, const GameObject& root) {
  std::string path;
  for (const GameObject* o = &object; o && o != &root; o = o->Parent()) {
    path = path.empty() ? o->Name() : o->Name() + "/" + path;
  }
  return path;
}

// Faded out by a canvas group above it: nothing shows.
bool FadedOut(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->Parent()) {
    const auto* group = o->GetComponent<platform::CanvasGroup>();
    if (group && group->Enabled() && group->alpha <= 0.f) return true;
    if (group && group->ignoreParentGroups) break;
  }
  return false;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > kSlack && h > kSlack;
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack && inner.y + inner.h <= outer.y + outer.h + kSlack;
}

bool IsAncestor(const GameObject& a, const GameObject& b) {
  for (const GameObject* o = b.Parent(); o; o = o->Parent()) {
    if (o == &a) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> PlacementProblems(GameObject& root) {
  platform::CanvasLayout::Update();
  const ScreenRect screen{0.f, 0.f, static_cast<float>(platform::Screen::width),
                          static_cast<float>(platform::Screen::height)};
  std::vector<Placed> buttons;
  for (platform::Selectable* s : root.GetComponentsInChildren<platform::Selectable>()) {
    const GameObject& o = s->GetGameObject();
    const auto* rt = o.GetComponent<platform::RectTransform>();
    if (!s->IsActiveAndEnabled() || !rt || FadedOut(o)) continue;
    const ScreenRect r = rt->WorldRect();
    if (r.w <= 0.f || r.h <= 0.f) continue;
    if (r.w >= screen.w - kSlack && r.h >= screen.h - kSlack) continue;  // a tap catcher
    // A panel across the screen that is tapped anywhere (the dialog's) is a surface, not a
    // button: name plates may stand on its edge.
    if (r.w >= 0.9f * screen.w && r.h >= 0.2f * screen.h) continue;
    buttons.push_back({&o, r, nullptr, o.GetComponentInParent<platform::ScrollRect>(true) != nullptr});
  }
  std::vector<Placed> texts;
  std::vector<const GameObject*> overflowing;
  for (platform::Text* t : root.GetComponentsInChildren<platform::Text>()) {
    const GameObject& o = t->GetGameObject();
    if (!t->IsActiveAndEnabled() || t->GetText().empty() || t->color.a <= 0.f || FadedOut(o)) continue;
    const ScreenRect r = t->DrawnExtent();
    if (r.w <= 0.f || r.h <= 0.f) continue;
    if (const auto* rt = t->GetRectTransform(); rt && !Inside(r, rt->WorldRect())) {
      overflowing.push_back(&o);
    }
    // A button's label is its own text or a child's; a badge deeper down may stand out.
    const GameObject* button = nullptr;
    for (const Placed& b : buttons) {
      if (b.object == &o || b.object == o.Parent()) button = b.object;
    }
    texts.push_back({&o, r, button, o.GetComponentInParent<platform::ScrollRect>(true) != nullptr});
  }

  std::vector<std::string> problems;
  const auto name = [&](const Placed& p) { return PathBelow(*p.object, root); };
  for (const GameObject* o : overflowing) problems.push_back(PathBelow(*o, root) + ": text overflows its rectangle");
  // A button's icons (the small pictures on it, not its backgrounds) stay clear of its label.
  for (const Placed& b : buttons) {
    for (const auto& child : b.object->Children()) {
      const auto* icon = child->GetComponent<platform::Image>();
      const auto* rt = child->GetComponent<platform::RectTransform>();
      if (!icon || !rt || !icon->IsActiveAndEnabled() || icon->color.a <= 0.f || FadedOut(*child)) continue;
      const ScreenRect r = rt->WorldRect();
      if (r.w * r.h > 0.5f * b.rect.w * b.rect.h) continue;
      for (const Placed& t : texts) {
        if (t.buttonOrNull == b.object && t.object != child.get() && Overlap(t.rect, r)) {
          problems.push_back(PathBelow(*child, root) + " covers " + name(t));
        }
      }
    }
  }
  std::vector<const Placed*> all;
  for (const Placed& b : buttons) all.push_back(&b);
  for (const Placed& t : texts) {
    if (t.buttonOrNull) {
      const auto owner = std::find_if(buttons.begin(), buttons.end(), [&](const Placed& b) { return b.object == t.buttonOrNull; });
      if (owner != buttons.end() && !Inside(t.rect, owner->rect)) problems.push_back(name(t) + ": runs past its button");
      continue;
    }
    all.push_back(&t);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i]->scrolls && !Inside(all[i]->rect, screen)) problems.push_back(name(*all[i]) + ": off the screen");
    for (size_t j = i + 1; j < all.size(); ++j) {
      // A button inside another (a close button on a card) is drawn over it on purpose.
      if (IsAncestor(*all[i]->object, *all[j]->object) || IsAncestor(*all[j]->object, *all[i]->object)) continue;
      if (Overlap(all[i]->rect, all[j]->rect)) problems.push_back(name(*all[i]) + " overlaps " + name(*all[j]));
    }
  }
  return problems;
}

}  // namespace tc
