/*
 * Finds which level a window's JSON context names and brings in the chapter scene that holds it,
 * so the window has a level to show. The window's template decides which context field to read.
 * That field, or the last loaded story scene when it is no object, gives a case and a level index,
 * and the index picks the chapter from the configuration. The scene is loaded additively, so
 * numbering its levels is a separate step for when its Chapter object can be found.
 */
#include "app/ShowLevelChapter.h"

#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "runtime/Format.h"
#include "ui/WindowContexts.h"
#include "ui/WindowsManager.h"

namespace tc {

const char* LevelFieldOfWindowContext(const WindowsManager& manager, WindowID id) {
  const platform::TemplateRef* ref = manager.FindTemplate(id);
  const auto data = ref ? ref->Get() : nullptr;
  if (!data || data->Roots().empty()) return nullptr;
  // The first component that WindowContexts knows decides: a context of another kind ends the
  // search with null, even if a later component would match.
  for (const auto& component : data->Roots().front().components) {
    const WindowContexts::Entry* entry = WindowContexts::Find(component.type->Name());
    if (!entry) continue;
    if (entry->contextName == "LevelWindowContext" || entry->contextName == "GoalNotificationInfo") {
      return "levelId";
    }
    if (entry->contextName == "LevelResultsWindowContext") return "id";
    return nullptr;
  }
  return nullptr;
}

bool LoadChapterForLevelWindow(nlohmann::json& context, const char* levelField, int32_t& firstLevel,
                               std::string& error) {
  const GameConfig& config = GameConfigController::Current().GetConfig();
  CaseId caseId = CaseId::None;
  int32_t index = -1;
  const nlohmann::json* levelId =
      context.is_object() && context.contains(levelField) ? &context[levelField] : nullptr;
  // An id without an index gets -1 and is refused further down.
  if (levelId && levelId->is_object()) {
    caseId = static_cast<CaseId>(levelId->value("caseId", 0));
    index = levelId->value("index", -1);
  } else {
    SyncLastLoadedStoryScene last;
    EventManager::SyncBroadcast(last);
    caseId = last.caseId == CaseId::None ? CaseId::TUT : last.caseId;
    const ChapterDesc* chapter = config.FindChapterDesc(caseId, last.chapterId);
    if (!chapter) {
      error = Format("the configuration has no chapter {0} in case {1}", last.chapterId, static_cast<int32_t>(caseId));
      return false;
    }
    index = chapter->startLevelIndex;
    // Setting a named field on an array or a number would throw, so such a context is replaced
    // first.
    if (!context.is_object()) context = nlohmann::json::object();
    context[levelField] = {{"caseId", static_cast<int32_t>(caseId)}, {"index", index}};
  }
  const CaseDesc* caseDesc = config.FindCaseDesc(caseId);
  const ChapterDesc* holding = nullptr;
  if (caseDesc) {
    // Keeps the last chapter starting at or before the level, so the chapters have to be listed by
    // rising start. With starts 0, 10 and 25, level 12 passes the first two and lands in the
    // second.
    for (const ChapterDesc& chapter : caseDesc->chapters) {
      if (chapter.startLevelIndex <= index) holding = &chapter;
    }
  }
  if (!holding || index < 0) {
    error = Format("the configuration has no chapter holding level {0} of case {1}", index, static_cast<int32_t>(caseId));
    return false;
  }
  firstLevel = holding->startLevelIndex;
  if (!platform::SceneManager::LoadScene(holding->levelsScene, platform::LoadSceneMode::Additive)) {
    error = "the chapter scene " + holding->levelsScene + " cannot be loaded";
    return false;
  }
  return true;
}

void NumberLoadedChapter(int32_t firstLevel) {
  if (Chapter* chapter = platform::FindObjectOfType<Chapter>()) chapter->startLevelIndex = firstLevel;
}

}  // namespace tc
