#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

class Archive;

// The named drawing layers, back to front. A layer's id is its place in the list; renderers
// and canvases sort by (layer, order). An unknown name draws on "Default".
class SortingLayer {
 public:
  static const std::vector<std::string>& Names();
  // Replaces the list (data or tests); "Default" is added at the front when missing.
  static void SetNames(std::vector<std::string> names);
  static void ResetNames();

  // The id of a layer; the id of "Default" for an unknown name.
  static int NameToID(std::string_view name);
  static bool Exists(std::string_view name);
  // Empty for an id outside the list.
  static std::string IDToName(int id);
};

// A renderer's or canvas's place in the drawing order: a layer name, its id and an order
// within it. The id is looked up once per name change, not every frame.
class SortingPlace {
 public:
  const std::string& LayerName() const { return layerName_; }
  void SetLayerName(std::string name);
  // The id of the layer, looked up again only after the name or the layer list changed.
  int LayerID() const;
  void SetLayerID(int id);
  int Order() const { return order_; }
  void SetOrder(int order) { order_ = order; }

 private:
  std::string layerName_ = "Default";
  int order_ = 0;
  mutable int layerId_ = 0;
  mutable int resolvedFor_ = -1;  // generation of the layer list the id belongs to
};

// The sorting accessors renderers, sorting groups and canvases share.
class Sorted {
 public:
  const std::string& SortingLayerName() const { return place_.LayerName(); }
  void SetSortingLayerName(std::string name) { place_.SetLayerName(std::move(name)); }
  int SortingLayerID() const { return place_.LayerID(); }
  void SetSortingLayerID(int id) { place_.SetLayerID(id); }
  int SortingOrder() const { return place_.Order(); }
  void SetSortingOrder(int order) { place_.SetOrder(order); }

 protected:
  // Reads or writes "sortingLayerName" and "sortingOrder".
  void SerializePlace(Archive& a);

 private:
  SortingPlace place_;
};

}  // namespace tc::platform
