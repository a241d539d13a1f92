/*
 * Checks that a level's objective can be reached before it is played. The feature view is loaded
 * and built to see that a collect level has something left to collect; then the clue items of a
 * free-item level are matched with their targets. The first problem found stops the check and puts
 * its text in the error string, which stays untouched on success.
 */
#include "gameplay/level/LevelObjectiveCheck.h"

#include <fstream>
#include <sstream>

#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/CollectPuzzleViews.h"
#include "gameplay/level/FreeItemController.h"
#include "platform/engine/Template.h"

namespace tc {

namespace {

// Returns false so that a caller can store the message and reject in one expression.
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

bool CheckFeatureView(const Level& level, const std::filesystem::path& dataDir, std::string& error) {
  const bool collect = level.type == LevelType::CollectPuzzle ||
                       level.type == LevelType::CollectLetters ||
                       level.type == LevelType::CollectNumbers;
  const std::string& view = level.levelFeatureView;
  if (view.empty()) {
    // Only collect levels need a view; for other types an empty name passes.
    return !collect || Fail(error, "levelFeatureView: a collect level shows a collect panel");
  }
  const auto file = LevelFile::AssetPath(dataDir / "templates", view);
  if (!file) return Fail(error, "levelFeatureView: \"" + view + "\" is not a prepared object's name");
  std::ifstream in(*file);
  if (!in) return Fail(error, "levelFeatureView: no prepared object " + file->string());
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::unique_ptr<platform::GameObject>> roots;
  try {
    const auto prepared = platform::Template::Parse(text.str(), file->string(), false);
    roots = platform::TemplateBuilder::Build(*prepared);
  } catch (const std::exception& e) {
    // Parsing and building report trouble by throwing, which becomes an ordinary error text here.
    return Fail(error, std::string("levelFeatureView: ") + e.what());
  }
  // For other level types it is enough that the view loads and builds.
  if (!collect) return true;
  for (const auto& root : roots) {
    for (const CollectPuzzleBase* panel : root->GetComponentsInChildren<CollectPuzzleBase>(true)) {
      // The first panel found decides the outcome either way; later ones are not looked at.
      if (panel->ElementsToCollect(dataDir) > 0) return true;
      return Fail(error, "levelFeatureView: every element of the panel on \"" +
                             panel->GetGameObject().Name() +
                             "\" starts collected, so the level could never be won");
    }
  }
  return Fail(error, "levelFeatureView: " + view + " holds no collect panel");
}

bool CheckClueItems(const Level& level, std::string& error) {
  if (level.type != LevelType::FreeItem) return true;
  bool any = false;
  bool allAtGoal = true;
  for (size_t i = 0; i < level.features.size(); ++i) {
    auto* item = dynamic_cast<ClueItem*>(level.features[i].get());
    if (!item) continue;
    const std::string at = "features[" + std::to_string(i) + "]";
    // Has to succeed before the target's size is read below.
    if (!item->ResolveTarget(level)) {
      return Fail(error, at + ".target: " + std::to_string(item->targetIndex) +
                             " is not the index of a ClueTarget among the features");
    }
    const SizeInt3 size = item->Size();
    const SizeInt3 ts = item->target->Size();
    // One equal side is enough: a 2 × 3 item passes with a 2 × 5 target, but fails with a 3 × 2
    // one.
    if (size.width != ts.width && size.height != ts.height) {
      return Fail(error, at + ": the clue item (" + std::to_string(size.width) + " × " +
                             std::to_string(size.height) + " cells) matches its target (" +
                             std::to_string(ts.width) + " × " + std::to_string(ts.height) +
                             ") in neither width nor height, so it could never reach it");
    }
    any = true;
    // Each item is tested at its starting cell, and one that is not yet free settles the matter
    // for the whole level.
    allAtGoal = allAtGoal && FreeItemController::IsClueItemFree(*item, item->CellCoord);
  }
  // Tested first because allAtGoal is still true when there are no items, which would give the
  // wrong message.
  if (!any) return Fail(error, "features: a free-item level needs at least one ClueItem");
  if (allAtGoal) {
    return Fail(error, "features: every clue item starts at its target, so the level could never be won");
  }
  return true;
}

}  // namespace

bool CheckLevelObjective(const Level& level, const std::filesystem::path& dataDir,
                         std::string& error) {
  return CheckFeatureView(level, dataDir, error) && CheckClueItems(level, error);
}

}  // namespace tc
