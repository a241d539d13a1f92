#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/present/DrawSink.h"
#include "platform/present/Fonts.h"
#include "platform/present/Sorting.h"

namespace tc::platform {

class Camera;

// What a world renderer needs to place itself on screen this frame.
struct WorldView {
  DrawSink& sink;
  Vector3 cameraPosition;
  float pixelsPerUnit = 1.f;
  float screenWidth = 0.f;
  float screenHeight = 0.f;

  // The pixel rectangle of a world-space box centred at `center`.
  PixelRect Rect(Vector3 center, float widthUnits, float heightUnits) const;
  // Pixels of a world point (origin top left).
  Vector2 Point(Vector3 world) const;
};

// Base of everything drawn in the world: a sorting layer and an order within it. Enabled
// renderers on active objects draw; the builder sorts them by (layer, order), then the farther
// (larger z) first. Renderers under a SortingGroup sort as one unit at the group's place.
class Renderer : public Component, public Sorted {
 public:
  // Adds this frame's quads.
  virtual void Collect(const WorldView& view) = 0;

  // Enabled renderers on active objects, in the order they were enabled.
  static const std::vector<Renderer*>& Live();
  uint64_t Sequence() const { return sequence_; }

  void Serialize(Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t sequence_ = 0;
};

// Keeps the renderers below it together in the drawing order, sorted among themselves by
// their own layer and order: a tile's shadow, edge, face and glyph stay one unit.
class SortingGroup : public Component, public Sorted {
 public:
  uint64_t Sequence() const { return sequence_; }
  void Serialize(Archive& a) override;

 protected:
  void OnEnable() override;

 private:
  uint64_t sequence_ = 0;
};

// A sprite of the atlas centred on its object, `size` world units before the object's scale.
class SpriteRenderer : public Renderer {
 public:
  Color color = Color::White();
  Vector2 size{1.f, 1.f};
  bool flipX = false;

  const std::string& Sprite() const { return sprite_.Name(); }
  void SetSprite(std::string name) { sprite_.Set(std::move(name)); }
  SpriteId SpriteID() const { return sprite_.Id(); }

  void Collect(const WorldView& view) override;
  void Serialize(Archive& a) override;

 private:
  SpriteRef sprite_{"white"};
};

// What a MeshRenderer draws: text meshes and skeletons on the same object.
class MeshSource {
 public:
  virtual ~MeshSource() = default;
  virtual void BuildMesh(const WorldView& view, const Renderer& renderer) = 0;
};

// Draws the mesh sources of its object (a TextMesh, a SkeletonAnimation) at its place in the
// drawing order.
class MeshRenderer : public Renderer {
 public:
  void Collect(const WorldView& view) override;
};

// A line or block of text in the world, drawn by the MeshRenderer of its object. `size` is
// the height of the font's em in world units; `anchor` says which point of the text sits on
// the object and how its lines align.
class TextMesh : public Component, public MeshSource {
 public:
  Color color = Color::White();
  FontFace font = FontFace::Sans;
  float size = 0.5f;
  TextAnchor anchor = TextAnchor::MiddleCenter;

  const std::string& Text() const { return text_.Text(); }
  void SetText(std::string text) { text_.SetText(std::move(text)); }

  void BuildMesh(const WorldView& view, const Renderer& renderer) override;
  void Serialize(Archive& a) override;

 private:
  TextBlock text_;
};

}  // namespace tc::platform
