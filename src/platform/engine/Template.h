#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/GameObject.h"

namespace tc::platform {

class ComponentType;

// One component of an object as written in data.
struct ComponentDesc {
  const ComponentType* type = nullptr;
  bool enabled = true;
  Json settings = Json::object();
};

// One object of a prepared object or scene as written in data:
//   {"name": "Tile", "active": true, "position": [x, y, z], "rotation": degrees,
//    "scale": [x, y, z], "components": [{"type": "TileView", "enabled": true,
//    "settings": {...}}], "children": [...]}
struct ObjectDesc {
  std::string name = "GameObject";
  bool active = true;
  Vector3 position;
  float rotation = 0.f;
  Vector3 scale = Vector3::One();
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
};

// A part of templates ("use": "PATH") with the parts it uses in turn laid in: `chain` is the
// longest run of parts it uses below it, `fromMemory` whether any of them was put in memory.
struct TemplatePart {
  Json content;
  int chain = 0;
  bool fromMemory = false;
};

// A prepared object (one tree, templates/<path>.json) or a scene (its root objects under
// "objects", scenes/<name>.json), read and checked once: parsing builds the trees once
// without waking them, so bad settings and bindings are found here and Instantiate cannot
// fail later.
class Template {
 public:
  // Throws DataError naming `source` and the field. An object that says "use": "PATH" is the
  // part templates/PATH.json with the object's own fields laid over it; `usesMemoryParts`
  // tells whether a part came from data put in memory rather than the data directory.
  static std::shared_ptr<const Template> Parse(std::string_view text, std::string source,
                                               bool scene, bool* usesMemoryParts = nullptr);
  // The prepared object templates/<path>.json of the current engine, read once and kept;
  // null with an error logged when missing or malformed.
  static std::shared_ptr<const Template> Load(std::string_view path);
  static std::string FileOf(std::string_view path);

  const std::string& Source() const { return source_; }
  const std::vector<ObjectDesc>& Roots() const { return roots_; }
  bool IsScene() const { return scene_; }

 private:
  std::string source_;
  bool scene_ = false;
  std::vector<ObjectDesc> roots_;
};

// A setting that names a prepared object; loaded on first use.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  bool Empty() const { return path_.empty(); }
  // Null, with an error logged, when the prepared object cannot be read.
  std::shared_ptr<const Template> Get() const;

  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const { j = path_; }

 private:
  std::string path_;
  mutable std::shared_ptr<const Template> cached_;
};

// A copy of the prepared object under `parent` (null: a root of the active scene), awake at
// once when active. Null only when the template is null or the parent is destroyed.
GameObject* Instantiate(const Template* original, Transform* parent = nullptr);
GameObject* Instantiate(const std::shared_ptr<const Template>& original,
                        Transform* parent = nullptr);

// A stand-in's own page over the game (an account chooser, an ad, a purchase sheet): the
// template at `path` as a root kept across scene loads. Null without an engine or the template.
GameObject* InstantiateKeptPage(std::string_view path);

// An object tree written back in the data form above (every component setting included).
Json SaveObject(GameObject& object);

// Builds detached object trees from data. Nothing is woken; on an error everything built
// is dropped.
class TemplateBuilder {
 public:
  // Throws DataError.
  static std::vector<std::unique_ptr<GameObject>> Build(const Template& data);
  static GameObject* Instantiate(const Template& original, Transform* parent);

 private:
  // `placeBindings`: keep where each event binding was read, for the message of a bad one.
  static std::vector<std::unique_ptr<GameObject>> Build(const Template& data, bool placeBindings);
  static std::unique_ptr<GameObject> BuildObject(const ObjectDesc& d, const ReadSite& site,
                                                 BindingResolver& resolver);
};

}  // namespace tc::platform
