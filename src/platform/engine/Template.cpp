/*
 * Turns JSON into trees of game objects, and live objects back into JSON. Template::Parse expands
 * the parts named by "use", converts the result into ObjectDesc records and builds it once as a
 * check. TemplateBuilder::Build makes new objects from those records: components read their
 * settings first, while a Resolver collects event bindings, and the bindings are connected when
 * all roots exist. Bad data travels as DataError, which Parse lets through and Instantiate logs,
 * returning null.
 */
#include "platform/engine/Template.h"

#include <algorithm>
#include <typeinfo>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

// A part may use another part; deeper than this is a loop.
constexpr int kMaxPartDepth = 8;

// Lays `over` on the part `base`: a component of a type the part has takes the part's settings
// with its own put over them key by key, a child named as one of the part's is laid over that
// child, and whatever else it has is added after the part's. `over` is used up.
Json Overlay(Json base, Json&& over) {
  for (auto it = over.begin(); it != over.end(); ++it) {
    const std::string& key = it.key();
    Json& value = it.value();
    // ExpandParts walks the children of an overlaid node again, so a "use" left in an expanded
    // child would lay the part a second time.
    if (key == "use") continue;
    // Creates a null entry when the part lacks the key; the array tests below then fail and the
    // node's value is taken whole.
    Json& mine = base[key];
    if (key == "components" && value.is_array() && mine.is_array()) {
      // Lets each of the part's components be matched once. If the part has two components of type
      // A and the node lists three, the first two pair up in order and the third is appended.
      std::vector<bool> taken(mine.size(), false);
      for (Json& c : value) {
        size_t at = mine.size();
        for (size_t i = 0; c.is_object() && i < mine.size(); ++i) {
          if (!taken[i] && mine[i].is_object() && mine[i].value("type", "") == c.value("type", "")) {
            at = i;
            break;
          }
        }
        if (at == mine.size()) {
          mine.push_back(std::move(c));
          // Keeps `taken` as long as `mine`, and stops a later component of the node from being
          // laid over one the node itself added.
          taken.push_back(true);
          continue;
        }
        taken[at] = true;
        for (auto f = c.begin(); f != c.end(); ++f) {
          Json& target = mine[at][f.key()];
          Json& setting = f.value();
          // Settings merge one level deep: {a: 1, b: 2} under {b: 3} gives {a: 1, b: 3}, while a
          // nested object is replaced as a whole.
          if (f.key() == "settings" && setting.is_object() && target.is_object()) {
            for (auto v = setting.begin(); v != setting.end(); ++v) {
              target[v.key()] = std::move(v.value());
            }
          } else {
            target = std::move(setting);
          }
        }
      }
    } else if (key == "children" && value.is_array() && mine.is_array()) {
      for (Json& child : value) {
        Json* same = nullptr;
        // A child that uses a part of its own is always a new child.
        if (child.is_object() && child.contains("name") && !child.contains("use")) {
          const Json& name = *child.find("name");
          for (Json& b : mine) {
            // The search does not stop at a match, so of several children with this name the last
            // one is chosen.
            if (b.is_object() && b.contains("name") && b["name"] == name) same = &b;
          }
        }
        if (same) {
          *same = Overlay(std::move(*same), std::move(child));
        } else {
          mine.push_back(std::move(child));
        }
      }
    } else {
      // Plain fields such as the position are replaced, not merged.
      mine = std::move(value);
    }
  }
  return base;
}

// Declared ahead because ReadPart and ExpandParts call each other.
int ExpandParts(Json& node, const std::string& source, int depth, bool& fromMemory);

// The part `file` used by `source` at `depth`, read and expanded once per engine: every window
// uses the same few parts.
std::shared_ptr<const TemplatePart> ReadPart(Engine& engine, const std::string& file,
                                             const std::string& source, int depth) {
  // A part kept from a shallower use may nest too deep here: read again, it fails as it must.
  if (auto kept = engine.Part(file); kept && depth + 1 + kept->chain <= kMaxPartDepth) return kept;
  std::string error;
  const auto text = engine.ReadData(file, &error);
  if (!text) throw DataError(source + ": use: " + error);
  auto part = std::make_shared<TemplatePart>();
  // Starts with this file alone; expansion below also sets it when a nested part comes from
  // memory.
  part->fromMemory = engine.IsMemoryData(file);
  part->content = ParseJson(*text, file);
  // Uses inside the part sit one level deeper. A part with a chain of 3 has its deepest use at
  // depth + 3, which must stay below 8: it fits at depth 4 (4 + 1 + 3 = 8), but at depth 5 the
  // kept copy is refused and the part is read again.
  part->chain = ExpandParts(part->content, file, depth + 1, part->fromMemory);
  // Kept only after it has expanded without error. A part that uses itself is therefore not found
  // here while it is being read, and recurses until the depth check throws.
  engine.KeepPart(file, part);
  return part;
}

// Replaces every node that says "use": "PATH" by the part templates/PATH.json with the node
// laid over it, so that one look is written once and windows only say how they differ.
// Returns the longest run of parts used at or below `node`.
int ExpandParts(Json& node, const std::string& source, int depth, bool& fromMemory) {
  // Left as it is; ParseObject reports it later with its place in the file.
  if (!node.is_object()) return 0;
  int chain = 0;
  if (const auto use = node.find("use"); use != node.end()) {
    if (!use->is_string()) throw DataError(source + ": use: expected the path of a template");
    // Nodes of the outermost file have depth 0, so eight nested parts pass at depths 0 to 7 and a
    // ninth throws.
    if (depth >= kMaxPartDepth) {
      throw DataError(source + ": use: parts nest deeper than " + std::to_string(kMaxPartDepth) +
                      " (does \"" + use->get<std::string>() + "\" use itself?)");
    }
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) throw DataError(source + ": use: no engine to read parts from");
    const auto part = ReadPart(*engine, Template::FileOf(use->get<std::string>()), source, depth);
    // Only ever goes from false to true, so one flag can gather the answer for a whole tree.
    fromMemory = fromMemory || part->fromMemory;
    chain = 1 + part->chain;
    // Overlay takes its base by value, so it works on a copy and the kept part stays unchanged for
    // other users.
    node = Overlay(part->content, std::move(node));
  }
  // Runs after the overlay so that children the node added are expanded too. They keep the same
  // depth, since they are written in this file and not in the part.
  if (const auto children = node.find("children"); children != node.end() && children->is_array()) {
    for (Json& child : *children) {
      chain = std::max(chain, ExpandParts(child, source, depth, fromMemory));
    }
  }
  return chain;
}

// The field `key` of the object `j`, to take from (the tree is the parser's own).
Json* Take(Json& j, std::string_view key) {
  // Needs an object, as get_ref throws on another type; ParseObject checks this before each call.
  auto& fields = j.get_ref<Json::object_t&>();
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

// Reads `j` into `out`, moving its settings out of it.
void ParseObject(Json& j, const ReadSite& site, ObjectDesc& out) {
  if (!j.is_object()) site.Fail("expected an object");
  Archive a(j, site);
  a.Field("name", out.name)
      .Field("active", out.active)
      .Field("position", out.position)
      .Field("rotation", out.rotation)
      .Field("scale", out.scale);

  if (Json* list = Take(j, "components")) {
    // A path is a chain of stack objects, each pointing to its parent, so it is valid only while
    // the calls that made it are running.
    const FieldPath listPath{site.path, "components"};
    if (!list->is_array()) site.Child(listPath).Fail("expected an array");
    out.components.resize(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
      const FieldPath itemPath{&listPath, {}, static_cast<int>(i)};
      const ReadSite at = site.Child(itemPath);
      Json& item = (*list)[i];
      if (!item.is_object()) at.Fail("expected an object");
      ComponentDesc& desc = out.components[i];
      Archive c(item, at);
      std::string type;
      c.Field("type", type).Field("enabled", desc.enabled);
      // An empty string is reported as missing as well.
      if (type.empty()) c.Fail("type", "missing");
      desc.type = ComponentRegistry::Instance().Find(type);
      if (!desc.type) c.Fail("type", "unknown component type \"" + type + "\"");
      if (Json* settings = Take(item, "settings")) {
        if (!settings->is_object()) c.Fail("settings", "expected an object");
        // Taken over unread: only the component knows its settings, and it reads them in
        // BuildObject.
        desc.settings = std::move(*settings);
      }
    }
  }

  if (Json* list = Take(j, "children")) {
    const FieldPath listPath{site.path, "children"};
    if (!list->is_array()) site.Child(listPath).Fail("expected an array");
    out.children.resize(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
      const FieldPath itemPath{&listPath, {}, static_cast<int>(i)};
      ParseObject((*list)[i], site.Child(itemPath), out.children[i]);
    }
  }
}

// Event bindings name objects anywhere in the tree; they are resolved once it is complete.
// Where each event sits in its file is text worth building only for a message: a resolver
// that does not keep it throws Unplaced at the first bad binding, and the tree is built again
// with one that does.
class Resolver : public BindingResolver {
 public:
  struct Unplaced {};

  explicit Resolver(bool keepWhere) : keepWhere_(keepWhere) { pending_.reserve(32); }

  void Defer(BindableEventBase& event, GameObject& from, const ReadSite& site) override {
    // Stores bare pointers, so the event and its object must stay where they are until ResolveAll.
    // Moving the owning unique_ptr into a list does not move the object.
    pending_.push_back({&event, &from});
    // Filled in step with pending_, so that one index serves both lists.
    if (keepWhere_) where_.push_back(site.Where());
  }

  void ResolveAll(const std::vector<std::unique_ptr<GameObject>>& roots) {
    for (size_t k = 0; k < pending_.size(); ++k) {
      const Pending& p = pending_[k];
      const auto& bindings = p.event->Bindings();
      for (size_t i = 0; i < bindings.size(); ++i) {
        const auto& b = bindings[i];
        const GameObject* t = p.from->FindRelative(b.target, &roots);
        if (!t) Fail(k, i, "target", "no object at \"" + b.target + "\"");
        const ComponentType* type = ComponentRegistry::Instance().Find(b.component);
        if (!type) Fail(k, i, "component", "unknown component type \"" + b.component + "\"");
        Component* target = nullptr;
        for (const auto& c : t->Components()) {
          // The first match in component order wins when an object has several.
          if (type->IsInstance(*c)) {
            target = c.get();
            break;
          }
        }
        if (!target) Fail(k, i, "component", "no " + b.component + " on \"" + t->Name() + "\"");
        // A method taking the event's own value type is preferred; failing that, the name alone
        // decides and the argument is checked below.
        const ComponentType::MethodEntry* m = type->FindMethod(b.method, p.event->ArgType());
        if (!m) m = type->FindMethod(b.method);
        if (!m) Fail(k, i, "method", b.component + " has no method \"" + b.method + "\" to bind");
        // An event that gives a float can bind a method taking a float or nothing, but not one
        // taking an int.
        if (m->arg != typeid(void) && m->arg != p.event->ArgType()) {
          Fail(k, i, "method",
               b.component + "." + b.method + " takes another kind of value than this event gives");
        }
        p.event->BindMethod(*target, m->call);
      }
    }
  }

 private:
  [[noreturn]] void Fail(size_t pending, size_t binding, std::string_view field,
                         const std::string& message) const {
    if (!keepWhere_) throw Unplaced{};
    // Gives the event's place, then the binding's index and field, as in "[0].target: no object at
    // ...".
    throw DataError(where_[pending] + "[" + std::to_string(binding) + "]." + std::string(field) +
                    ": " + message);
  }

  struct Pending {
    BindableEventBase* event;
    GameObject* from;
  };
  bool keepWhere_;
  std::vector<Pending> pending_;
  std::vector<std::string> where_;  // by pending, when kept
};

}  // namespace

// Only Unplaced leads to a second build; a DataError from the first one goes straight to the
// caller. Unwinding frees the half-built first tree either way.
std::vector<std::unique_ptr<GameObject>> TemplateBuilder::Build(const Template& data) {
  try {
    return Build(data, false);
  } catch (const Resolver::Unplaced&) {
    // The same data fails the same way, now with the place in the message.
    return Build(data, true);
  }
}

std::vector<std::unique_ptr<GameObject>> TemplateBuilder::Build(const Template& data,
                                                                bool placeBindings) {
  Resolver resolver(placeBindings);
  std::vector<std::unique_ptr<GameObject>> roots;
  roots.reserve(data.Roots().size());
  const bool scene = data.IsScene();
  const FieldPath objects{nullptr, "objects"};
  for (size_t i = 0; i < data.Roots().size(); ++i) {
    const FieldPath item{&objects, {}, static_cast<int>(i)};
    // Messages for a scene start at objects[i]; a prepared object is the root of its file and
    // needs no prefix.
    const ReadSite site{data.Source(), scene ? &item : nullptr, &resolver, nullptr};
    roots.push_back(BuildObject(data.Roots()[i], site, resolver));
  }
  // Must come after the loop: a binding in the first root may name an object under the last one.
  resolver.ResolveAll(roots);
  return roots;
}

std::unique_ptr<GameObject> TemplateBuilder::BuildObject(const ObjectDesc& d, const ReadSite& site,
                                                         BindingResolver& resolver) {
  auto o = std::make_unique<GameObject>(d.name);
  o->activeSelf_ = d.active;
  Transform& t = o->transform_;
  t.SetLocalPosition(d.position);
  t.SetLocalRotation(d.rotation);
  t.SetLocalScale(d.scale);

  o->components_.reserve(d.components.size());
  const FieldPath components{site.path, "components"};
  for (size_t i = 0; i < d.components.size(); ++i) {
    const ComponentDesc& cd = d.components[i];
    const FieldPath item{&components, {}, static_cast<int>(i)};
    const FieldPath settings{&item, "settings"};
    auto c = cd.type->Create();
    // Set before Serialize, so the component already has its owner while it reads its settings.
    c->owner_ = o.get();
    c->enabled_ = cd.enabled;
    const ReadSite at{site.source, &settings, &resolver, o.get()};
    // The description is const and is only read here, so one Template can be built repeatedly.
    Archive a(cd.settings, at);
    c->Serialize(a);
    o->components_.push_back(std::move(c));
  }

  o->children_.reserve(d.children.size());
  const FieldPath children{site.path, "children"};
  for (size_t i = 0; i < d.children.size(); ++i) {
    const FieldPath item{&children, {}, static_cast<int>(i)};
    auto child = BuildObject(d.children[i], site.Child(item), resolver);
    // The parent is linked only after the child's subtree is built. Components therefore cannot
    // look upward through their object while reading settings, which is another reason why
    // bindings wait for ResolveAll.
    child->parent_ = o.get();
    o->children_.push_back(std::move(child));
  }
  return o;
}

GameObject* TemplateBuilder::Instantiate(const Template& original, Transform* parent) {
  // A scene is refused even with a single root, because its objects belong to a load and not to a
  // parent.
  if (original.IsScene() || original.Roots().size() != 1) {
    Log::Error("Instantiate: " + original.Source() + " is not a prepared object");
    return nullptr;
  }
  if (parent && !parent->GetGameObject().IsAlive()) {
    Log::Error("Instantiate: the parent \"" + parent->GetGameObject().Name() + "\" is destroyed");
    return nullptr;
  }
  std::vector<std::unique_ptr<GameObject>> built;
  try {
    built = Build(original);
  } catch (const DataError& e) {
    Log::Error(e.what());
    return nullptr;
  }
  // Taken before ownership moves; the object itself stays in place, so the pointer remains good
  // after attaching.
  GameObject* root = built.front().get();
  Engine& engine = Engine::Current();
  if (parent) {
    engine.AttachChild(std::move(built.front()), parent->GetGameObject());
  } else {
    engine.AttachRoot(std::move(built.front()), engine.ActiveScene());
  }
  return root;
}

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string source,
                                                bool scene, bool* usesMemoryParts) {
  bool fromMemory = false;
  Json j = ParseJson(text, source);
  // A scene without a proper "objects" array passes through here and is judged below, where errors
  // can name their place.
  if (scene && j.is_object()) {
    if (const auto it = j.find("objects"); it != j.end() && it->is_array()) {
      for (Json& o : *it) ExpandParts(o, source, 0, fromMemory);
    }
  } else if (!scene) {
    ExpandParts(j, source, 0, fromMemory);
  }
  // Written before the checks below, so the caller has the answer even if one of them throws.
  if (usesMemoryParts) *usesMemoryParts = fromMemory;
  auto data = std::make_shared<Template>();
  data->source_ = std::move(source);
  data->scene_ = scene;
  // Uses the stored copy of the name, since `source` has been moved from.
  const ReadSite site{data->source_};
  if (scene) {
    if (!j.is_object()) site.Fail("expected an object with \"objects\"");
    // A scene without "objects" is valid and simply has no roots.
    if (const auto it = j.find("objects"); it != j.end()) {
      const FieldPath listPath{nullptr, "objects"};
      if (!it->is_array()) site.Child(listPath).Fail("expected an array");
      data->roots_.resize(it->size());
      for (size_t i = 0; i < it->size(); ++i) {
        const FieldPath item{&listPath, {}, static_cast<int>(i)};
        ParseObject((*it)[i], site.Child(item), data->roots_[i]);
      }
    }
  } else {
    data->roots_.resize(1);
    ParseObject(j, site, data->roots_[0]);
  }
  // Settings and bindings are only known to the components: build once and drop it.
  TemplateBuilder::Build(*data);
  return data;
}

std::string Template::FileOf(std::string_view path) {
  // "menu/page" becomes "templates/menu/page.json".
  return "templates/" + std::string(path) + ".json";
}

std::shared_ptr<const Template> Template::Load(std::string_view path) {
  return Engine::Current().LoadTemplate(FileOf(path), false);
}

std::shared_ptr<const Template> TemplateRef::Get() const {
  // Loaded on first use and then held, which keeps the template alive. A failed load leaves
  // cached_ null, so the next call tries again.
  if (!cached_ && !path_.empty()) cached_ = Template::Load(path_);
  return cached_;
}

void TemplateRef::ReadFrom(const Json& j, const ReadSite& site) {
  if (!j.is_string()) site.Fail("expected the path of a prepared object");
  std::string path = j.get<std::string>();
  if (!path.empty()) {
    // Only the file's existence is checked, and only when there is an engine. Loading waits for
    // Get, so reading one template does not pull in those it refers to, and two may refer to each
    // other.
    if (Engine* engine = Engine::CurrentOrNull();
        engine && !engine->DataExists(Template::FileOf(path))) {
      site.Fail("no prepared object " + Template::FileOf(path));
    }
  }
  // Assigned after the checks, so a failed read keeps the old path. The cache belonged to that
  // path and has to go with it.
  path_ = std::move(path);
  cached_.reset();
}

GameObject* Instantiate(const Template* original, Transform* parent) {
  return original ? TemplateBuilder::Instantiate(*original, parent) : nullptr;
}

GameObject* Instantiate(const std::shared_ptr<const Template>& original, Transform* parent) {
  return Instantiate(original.get(), parent);
}

GameObject* InstantiateKeptPage(std::string_view path) {
  // Template::Load goes through Engine::Current, so a missing engine is answered here first.
  if (!Engine::CurrentOrNull()) return nullptr;
  // A failed load arrives as null and passes through Instantiate as null.
  GameObject* object = Instantiate(Template::Load(path));
  if (object) DontDestroyOnLoad(object);
  return object;
}

// Writes the form that ParseObject reads and leaves out default values: an active object at the
// origin, unrotated, at scale one and without components or children yields only its name. Parts
// are not restored, so the result is always fully expanded.
Json SaveObject(GameObject& object) {
  Json j = Json::object();
  j["name"] = object.Name();
  if (!object.ActiveSelf()) j["active"] = false;
  Transform& t = object.GetTransform();
  Vector3 position = t.LocalPosition();
  Vector3 scale = t.LocalScale();
  if (position != Vector3{}) WriteValue(j["position"], position);
  if (t.LocalRotation() != 0.f) j["rotation"] = t.LocalRotation();
  if (scale != Vector3::One()) WriteValue(j["scale"], scale);
  Json components = Json::array();
  for (const auto& c : object.Components()) {
    if (!c->IsAlive()) continue;
    const Component& component = *c;
    // typeid on a reference to a polymorphic object gives its actual class, which is what the
    // registry is searched for.
    const ComponentType* type = ComponentRegistry::Instance().FindByType(typeid(component));
    if (!type) continue;  // made in code; data could not name it anyway
    Json entry = Json::object();
    entry["type"] = type->Name();
    if (!c->Enabled()) entry["enabled"] = false;
    Json settings = Json::object();
    Archive a(settings);
    // The same Serialize that reads settings in BuildObject writes them here, as this archive was
    // made over an empty object to fill.
    c->Serialize(a);
    if (!settings.empty()) entry["settings"] = std::move(settings);
    components.push_back(std::move(entry));
  }
  if (!components.empty()) j["components"] = std::move(components);
  Json children = Json::array();
  for (const auto& child : object.Children()) {
    // Recurses through living children only; a destroyed one is dropped with everything below it.
    if (child->IsAlive()) children.push_back(SaveObject(*child));
  }
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace tc::platform
