// Everything the engine can build from data is placed by some shipped data, or says on the
// allow list why it is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/present/Animator.h"

namespace tc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kAllowList = fs::path(TC_TESTS_DIR) / "unplaced_components.txt";

// What the shipped data names: component types of objects and level features, animator state
// behaviours, and the methods its bindings and animation events call.
struct DataUses {
  std::set<std::string> components;
  std::set<std::string> behaviours;
  std::set<std::pair<std::string, std::string>> boundMethods;  // (component, method)
  std::set<std::string> eventMethods;                          // any component with it

  // Goes through the whole tree depth first, so a name counts at any nesting depth. Scalars end
  // the recursion. For {"components": [{"type": "Door"}]} the array's key makes Door a component,
  // and the walk then enters the entry itself for whatever it nests.
  void Walk(const json& j) {
    if (j.is_array()) {
      for (const json& e : j) Walk(e);
      return;
    }
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const bool named = it.key() == "components" || it.key() == "features";
      const bool behaviour = it.key() == "behaviours";
      // The key alone is not enough: only array entries that are objects with a string type are
      // recorded. Anything else under these keys is passed over here but still walked below.
      if ((named || behaviour) && it->is_array()) {
        for (const json& e : *it) {
          if (e.is_object() && e.contains("type") && e["type"].is_string()) {
            (behaviour ? behaviours : components).insert(e["type"].get<std::string>());
          }
        }
      }
      Walk(*it);
    }
    // Methods are collected from every object, whatever key it sits under. With a string component
    // beside it, the method counts for that component only; without one, it counts for each type
    // that has a method of that name.
    const auto method = j.find("method");
    if (method == j.end() || !method->is_string()) return;
    const auto component = j.find("component");
    if (component != j.end() && component->is_string()) {
      boundMethods.emplace(component->get<std::string>(), method->get<std::string>());
    } else {
      eventMethods.insert(method->get<std::string>());
    }
  }
};

DataUses ReadShippedData() {
  DataUses uses;
  for (const auto& entry : fs::recursive_directory_iterator(TC_DATA_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // With exceptions off, a malformed file gives a discarded value instead of a throw. That value
    // is neither array nor object, so Walk returns at once and the remaining files are still read.
    const json j = json::parse(in, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << entry.path() << " is not JSON";
    uses.Walk(j);
  }
  return uses;
}

// "Name: reason" per line; "#" starts a comment line. "*.Method" stands for that method of
// every type.
std::map<std::string, std::string> ReadAllowList(std::vector<std::string>& problems) {
  // Bad lines go into problems rather than ending the read, so they are reported together with the
  // unplaced names. An entry that reaches the list has a name without spaces and a non-empty
  // reason.
  std::map<std::string, std::string> list;
  std::ifstream in(kAllowList);
  if (!in) {
    problems.push_back("cannot read " + kAllowList.string());
    return list;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    // Without a colon, npos makes the whole line the name and leaves the reason empty, which the
    // check below reports.
    const std::string name = line.substr(0, colon);
    std::string reason = colon == std::string::npos ? "" : line.substr(colon + 1);
    // For a reason of blanks only, find_first_not_of gives npos; the min cuts that to the size, so
    // everything is erased and the reason counts as missing.
    reason.erase(0, std::min(reason.find_first_not_of(' '), reason.size()));
    const std::string where = kAllowList.filename().string() + ":" + std::to_string(number);
    if (name.empty() || name.find(' ') != std::string::npos || reason.empty()) {
      problems.push_back(where + ": wants \"Name: why it is not placed\", not \"" + line + "\"");
    } else if (!list.emplace(name, reason).second) {
      problems.push_back(where + ": " + name + " is listed twice");
    }
  }
  return list;
}

TEST(UnplacedComponentsTest, EveryTypeTheDataCanNameIsPlacedOrSaysWhyNot) {
  RegisterAppComponents();
  const DataUses uses = ReadShippedData();
  std::vector<std::string> problems;
  std::map<std::string, std::string> allowed = ReadAllowList(problems);

  // Everything registered, as the list names it: "Type", "Behaviour", "Type.Method".
  std::map<std::string, bool> placed;
  for (const platform::ComponentType* type : platform::ComponentRegistry::Instance().Types()) {
    const bool typePlaced = uses.components.contains(type->Name());
    placed[type->Name()] = typePlaced;
    for (const std::string& method : type->MethodNames()) {
      // A method of a type that is not placed waits with its type.
      if (!typePlaced) continue;
      placed[type->Name() + "." + method] =
          uses.boundMethods.contains({type->Name(), method}) || uses.eventMethods.contains(method);
    }
  }
  for (const std::string& name : platform::StateBehaviourRegistry::Names()) {
    placed[name] = uses.behaviours.contains(name);
  }

  // Whether a wildcard entry still stands for something unplaced.
  std::set<std::string> wildcardsUsed;
  // Gives the allow list entry that covers a name: the exact one first, then the wildcard, so
  // Door.Open falls back to *.Open. A name without a dot has no wildcard. The empty string means
  // not listed, which is unambiguous because ReadAllowList refuses empty names.
  const auto listedAs = [&](const std::string& name) -> std::string {
    if (allowed.contains(name)) return name;
    const size_t dot = name.find('.');
    const std::string wildcard = dot == std::string::npos ? "" : "*" + name.substr(dot);
    return allowed.contains(wildcard) ? wildcard : "";
  };
  for (const auto& [name, isPlaced] : placed) {
    const std::string entry = listedAs(name);
    // True only for an entry of its own. A placed method that a wildcard covers is no problem,
    // since the wildcard may still stand for the same method of another type.
    const bool listed = entry == name;
    if (!isPlaced && !entry.empty() && entry != name) wildcardsUsed.insert(entry);
    if (!isPlaced && entry.empty()) {
      problems.push_back(name +
                         " is registered but no scene, template or prepared object under data/ "
                         "places it: place it, or list it in " +
                         kAllowList.filename().string() + " with the reason");
    } else if (isPlaced && listed) {
      problems.push_back(name + " is placed now: take it off " + kAllowList.filename().string());
    }
  }
  // The other direction: entries that no longer cover anything. Methods of unplaced types were
  // left out of placed, so an entry for Door.Open is reported while Door itself is unplaced.
  for (const auto& [name, reason] : allowed) {
    if (name.starts_with("*.")) {
      if (!wildcardsUsed.contains(name)) {
        problems.push_back(name + " on " + kAllowList.filename().string() +
                           " stands for no unplaced method now: take it off");
      }
    } else if (!placed.contains(name)) {
      problems.push_back(name + " on " + kAllowList.filename().string() +
                         " is nothing the engine can build from data (or a method of a type "
                         "that is itself unplaced)");
    }
  }
  std::ostringstream all;
  for (const std::string& p : problems) all << "\n  " << p;
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:" << all.str();
}

}  // namespace
}  // namespace tc
