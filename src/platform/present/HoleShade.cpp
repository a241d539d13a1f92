#include "platform/present/HoleShade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/present/DrawSink.h"
#include "platform/present/NameTable.h"
#include "platform/present/Sprites.h"

namespace tc::platform {

namespace {

constexpr std::array<std::string_view, 2> kShapeNames = {"Rect", "Round"};

struct Hole {
  PixelRect rect;
  HoleShape shape;
};

// Edges on whole pixels: the quads of the shade then meet exactly, where a fractional seam
// leaves a row or a column of pixels that neither covers.
PixelRect Whole(const PixelRect& r) {
  const float x0 = std::round(r.x);
  const float y0 = std::round(r.y);
  return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

std::vector<Hole> HolesUnder(const GameObject* container) {
  std::vector<Hole> out;
  if (!container) return out;
  for (const auto& child : container->Children()) {
    if (!child->IsAlive() || !child->ActiveInHierarchy()) continue;
    auto* hole = child->GetComponent<ShadeHole>();
    auto* rt = child->GetComponent<RectTransform>();
    if (!hole || !hole->Enabled() || !rt || !rt->LaidOut()) continue;
    out.push_back({Whole(ScreenToPixels(rt->WorldRect())), hole->shape});
  }
  return out;
}

void AddEdges(std::vector<float>& edges, float a, float b, float lo, float hi) {
  edges.push_back(std::clamp(a, lo, hi));
  edges.push_back(std::clamp(b, lo, hi));
}

}  // namespace

std::string_view ToString(HoleShape s) { return NameOf(kShapeNames, s); }
bool EnumFromName(std::string_view name, HoleShape& s) { return FromName(kShapeNames, name, s); }

void ShadeHole::Serialize(Archive& a) { a.Field("shape", shape); }

void HoleShade::Serialize(Archive& a) {
  Graphic::Serialize(a);
  a.Field("holes", holes);
}

void HoleShade::Draw(DrawSink& sink, const PixelRect& drawn, Color tint, float) {
  const PixelRect rect = Whole(drawn);
  const std::vector<Hole> holes = HolesUnder(this->holes.Resolve(*this));
  // The rectangle cut along every hole edge: each cell is wholly inside or outside each hole.
  std::vector<float> xs{rect.x, rect.x + rect.w};
  std::vector<float> ys{rect.y, rect.y + rect.h};
  for (const Hole& h : holes) {
    AddEdges(xs, h.rect.x, h.rect.x + h.rect.w, rect.x, rect.x + rect.w);
    AddEdges(ys, h.rect.y, h.rect.y + h.rect.h, rect.y, rect.y + rect.h);
  }
  for (auto* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  static const SpriteId round = SpriteAtlas::Find("circle/hole");
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    // Runs of dark cells along a row go out as one quad.
    float runStart = -1.f;
    const auto flush = [&](float end) {
      if (runStart < 0.f) return;
      sink.Sprite(SpriteAtlas::kWhite, {runStart, ys[j], end - runStart, ys[j + 1] - ys[j]}, tint);
      runStart = -1.f;
    };
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const float cx = (xs[i] + xs[i + 1]) * 0.5f;
      const float cy = (ys[j] + ys[j + 1]) * 0.5f;
      const Hole* inside = nullptr;
      bool clear = false;
      for (const Hole& h : holes) {
        if (!h.rect.Contains(cx, cy)) continue;
        if (h.shape == HoleShape::Rect) clear = true;
        if (!inside) inside = &h;
      }
      if (!inside) {
        if (runStart < 0.f) runStart = xs[i];
        continue;
      }
      flush(xs[i]);
      if (clear) continue;
      // The corners of a round hole: the shade's ellipse cut-out, shown through this cell.
      const int16_t saved = sink.clip;
      sink.clip = sink.Clip({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]});
      sink.Sprite(round, inside->rect, tint);
      sink.clip = saved;
    }
    flush(xs.back());
  }
}

}  // namespace tc::platform
