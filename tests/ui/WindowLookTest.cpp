// Every window draws its panel and its labelled buttons from the shared parts, so the look is
// changed in one place; a window that copies the look instead is named here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tc {
namespace {

using nlohmann::json;

// Without a sprite the first component of the type is enough; with one, the search goes on past
// components of that type whose settings name another sprite. Missing keys read as empty, so a
// bare node gives false.
bool HasComponent(const json& node, const std::string& type, const char* sprite = nullptr) {
  for (const json& c : node.value("components", json::array())) {
    if (c.value("type", "") != type) continue;
    if (!sprite) return true;
    if (c.value("settings", json::object()).value("sprite", "") == sprite) return true;
  }
  return false;
}

bool HasChild(const json& node, const std::string& name) {
  for (const json& c : node.value("children", json::array())) {
    if (c.value("name", "") == name) return true;
  }
  return false;
}

// Walks the tree depth first and builds the path from node names, "?" where one is missing, so a
// reported copy can be located in its file.
void FindCopies(const json& node, const std::string& path, std::vector<std::string>& copies) {
  // A node with "use" is exempt itself, but its children are still searched.
  if (!node.contains("use")) {
    if (HasComponent(node, "Image", "panel")) copies.push_back(path + " draws its own panel");
    if (HasComponent(node, "Button") && HasComponent(node, "Image", "button") &&
        HasChild(node, "Label")) {
      copies.push_back(path + " draws its own button");
    }
  }
  for (const json& c : node.value("children", json::array())) {
    FindCopies(c, path + "/" + c.value("name", "?"), copies);
  }
}

TEST(WindowLookTest, WindowsTakePanelsAndButtonsFromTheSharedParts) {
  std::vector<std::string> copies;
  int windows = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(TC_DATA_DIR) + "/templates/windows")) {
    std::ifstream in(entry.path());
    const json window = json::parse(in);
    ++windows;
    FindCopies(window, entry.path().filename().string(), copies);
  }
  // Without this lower bound, an empty directory would leave copies empty and the test would pass
  // with nothing examined.
  EXPECT_GT(windows, 10);
  EXPECT_TRUE(copies.empty()) << ::testing::PrintToString(copies);
}

}  // namespace
}  // namespace tc
