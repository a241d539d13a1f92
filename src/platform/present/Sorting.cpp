/*
 * Holds one process-wide ordered list of layer names and turns names into positions in it. A
 * generation counter goes up whenever the list is replaced. A sorting place keeps the name as its
 * lasting value and caches the id beside the generation it was looked up in, so a replaced list
 * makes cached ids stale without visiting their holders.
 */
#include "platform/present/Sorting.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/present/NameTable.h"

namespace tc::platform {

namespace {

std::vector<std::string> DefaultNames() {
  return {"Background", "Default", "Location", "Tiles", "FX",       "UI",
          "HUD",        "Windows", "ElementsOverUI", "OverWindows", "OverHUD", "ScreenFader",
          "Fader",      "Tutorial", "Loading"};
}

std::vector<std::string>& List() {
  static std::vector<std::string> names = DefaultNames();
  return names;
}

int& Generation() {
  static int generation = 0;
  return generation;
}

}  // namespace

const std::vector<std::string>& SortingLayer::Names() { return List(); }

// Adding "Default" shifts the others: {"A", "B"} becomes Default 0, A 1, B 2.
void SortingLayer::SetNames(std::vector<std::string> names) {
  if (std::find(names.begin(), names.end(), "Default") == names.end()) {
    names.insert(names.begin(), "Default");
  }
  List() = std::move(names);
  ++Generation();
}

void SortingLayer::ResetNames() { SetNames(DefaultNames()); }

// The first match wins, so a duplicate name never yields the later id. With the built-in list an
// unknown name gives 1.
int SortingLayer::NameToID(std::string_view name) {
  const auto& names = List();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "Default") return static_cast<int>(i);
  }
  return 0;
}

bool SortingLayer::Exists(std::string_view name) {
  const auto& names = List();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string SortingLayer::IDToName(int id) {
  const auto& names = List();
  if (id < 0 || id >= static_cast<int>(names.size())) return {};
  return names[static_cast<size_t>(id)];
}

void SortingPlace::SetLayerName(std::string name) {
  layerName_ = std::move(name);
  // Generations start at 0 and count up, so -1 matches none and forces a lookup.
  resolvedFor_ = -1;
}

// Stores the name behind the id, so the place follows its layer when a new list moves it.
void SortingPlace::SetLayerID(int id) {
  std::string name = SortingLayer::IDToName(id);
  SetLayerName(name.empty() ? "Default" : std::move(name));
}

void Sorted::SerializePlace(Archive& a) {
  std::string layer = place_.LayerName();
  int order = place_.Order();
  a.Field("sortingLayerName", layer).Field("sortingOrder", order);
  if (a.IsReading()) {
    place_.SetLayerName(std::move(layer));
    place_.SetOrder(order);
  }
}

uint64_t NextEnableSequence() {
  static uint64_t next = 1;
  return next++;
}

int SortingPlace::LayerID() const {
  if (resolvedFor_ != Generation()) {
    layerId_ = SortingLayer::NameToID(layerName_);
    resolvedFor_ = Generation();
  }
  return layerId_;
}

}  // namespace tc::platform
