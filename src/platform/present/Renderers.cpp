/*
 * Projects world objects to screen pixels and sends sprites and text to the draw sink. Enabled
 * renderers keep themselves in a live list, from which the presenter sorts them and calls Collect
 * with a WorldView. SpriteRenderer draws itself, while MeshRenderer asks the mesh sources on its
 * object, such as TextMesh, to draw.
 */
#include "platform/present/Renderers.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Archive.h"
#include "platform/present/NameTable.h"

namespace tc::platform {

// Sizes lose their sign here, so a mirrored object still gets a proper rectangle; the mirroring
// has to be passed on separately.
PixelRect WorldView::Rect(Vector3 center, float widthUnits, float heightUnits) const {
  const Vector2 c = Point(center);
  const float w = std::fabs(widthUnits) * pixelsPerUnit;
  const float h = std::fabs(heightUnits) * pixelsPerUnit;
  return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

// The camera's position lands on the screen's centre, and y is turned because pixels count
// downward. On 540 × 960 at 100 pixels per unit with the camera at the origin, (1, 2) becomes
// (370, 280).
Vector2 WorldView::Point(Vector3 world) const {
  return {screenWidth * 0.5f + (world.x - cameraPosition.x) * pixelsPerUnit,
          screenHeight * 0.5f - (world.y - cameraPosition.y) * pixelsPerUnit};
}

const std::vector<Renderer*>& Renderer::Live() { return LiveList<Renderer>(); }

void Renderer::OnEnable() {
  // Taken anew on each enabling, so a renderer switched off and on again moves behind its equals
  // in the drawing order.
  sequence_ = NextEnableSequence();
  LiveList<Renderer>().push_back(this);
}

void Renderer::OnDisable() { std::erase(LiveList<Renderer>(), this); }

void Renderer::Serialize(Archive& a) { SerializePlace(a); }

void SortingGroup::OnEnable() { sequence_ = NextEnableSequence(); }

void SortingGroup::Serialize(Archive& a) { SerializePlace(a); }

void SpriteRenderer::Collect(const WorldView& view) {
  if (sprite_.Empty()) return;
  const Transform& t = GetTransform();
  const Vector3 scale = t.LossyScale();
  const PixelRect rect = view.Rect(t.Position(), size.x * scale.x, size.y * scale.y);
  // A negative scale and flipX cancel each other out. The rotation below changes sign because the
  // y axis does.
  const bool flip = flipX != (scale.x < 0.f);
  view.sink.Sprite(sprite_.Id(), rect, color, -t.Rotation(), flip);
}

void SpriteRenderer::Serialize(Archive& a) {
  Renderer::Serialize(a);
  a.Field("sprite", sprite_).Field("color", color).Field("size", size).Field("flipX", flipX);
}

void MeshRenderer::Collect(const WorldView& view) {
  for (const auto& c : GetGameObject().Components()) {
    if (!c->IsAlive() || !c->Enabled()) continue;
    if (auto* source = dynamic_cast<MeshSource*>(c.get())) source->BuildMesh(view, *this);
  }
}

void TextMesh::BuildMesh(const WorldView& view, const Renderer&) {
  if (text_.Empty()) return;
  const Transform& t = GetTransform();
  const Vector3 scale = t.LossyScale();
  // Rounded to whole pixels: a size of 0.5 at scale 1 and 100 pixels per unit gives 50, while
  // 0.004 gives 0 and draws nothing.
  const int px = static_cast<int>(std::lround(size * std::fabs(scale.y) * view.pixelsPerUnit));
  if (px < 1) return;
  TextStyle style;
  style.face = font;
  style.px = px;
  style.anchor = anchor;
  style.wrap = false;
  // Laid out in an empty box, the anchor point of the block is the box's origin: the object's
  // point.
  const Vector2 p = view.Point(t.Position());
  view.sink.Text(text_.Layout(style, 0.f, 0.f), p.x, p.y, color);
}

void TextMesh::Serialize(Archive& a) {
  a.Field("text", text_)
      .Field("color", color)
      .Field("font", font)
      .Field("size", size)
      .Field("anchor", anchor);
}

}  // namespace tc::platform
