/*
 * Checks which milestones a funnel step completes and how milestone names are spelled. The first
 * test is a table over a static function that takes an ordered list, the last completed name and
 * the new one. The second reads names back from commands made by their factories, then listens on
 * the event bus for a tracked one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventManager.h"
#include "services/FunnelController.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"

namespace tc {
namespace {

using Names = std::vector<std::string>;

TEST(FunnelTest, CompletesAfterTheLastAndBackFillsSkippedOnes) {
  const Names list = {"application_started", "main_menu_opened", "splash_screen_started"};
  struct Case {
    const char* last;
    const char* name;
    Names completed;
  };
  // Completion runs from the entry after the last one up to the new name, so application_started
  // to splash_screen_started completes main_menu_opened as well. An empty last completes just the
  // new name, listed or not; a repeat or a step backwards completes nothing. The unlisted
  // gone_from_list gives what the first entry would give, while None gives nothing.
  const Case cases[] = {
      {"", "application_started", {"application_started"}},
      {"", "not_listed", {"not_listed"}},
      {"application_started", "splash_screen_started", {"main_menu_opened", "splash_screen_started"}},
      {"main_menu_opened", "application_started", {}},
      {"main_menu_opened", "main_menu_opened", {}},
      {"gone_from_list", "splash_screen_started", {"main_menu_opened", "splash_screen_started"}},
      {"application_started", "not_listed", {}},
      {"None", "main_menu_opened", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FunnelController::MilestonesToComplete(list, c.last, c.name), c.completed)
        << c.last << " -> " << c.name;
  }
}

TEST(FunnelTest, MilestoneNames) {
  EventManager::CleanUp();
  Names names;
  EventManager::Subscribe<EvMilestoneAchieved>(
      &names, &names, [&](const EvMilestoneAchieved& e) { names.push_back(e.name); });
  // The index counts from 0 and the name from 1 in three digits, so index 0 is written 001.
  const LevelId first{CaseId::RUV, 0};
  EXPECT_EQ(static_cast<CmdMilestoneComplete&>(
                *CmdMilestoneComplete::ShowStoryPointStarted(first, StoryPointType::OnMapBeforeLevel))
                .MilestoneName(),
            "RUV-001_OnMapBeforeLevel_story_point_started");
  EXPECT_EQ(static_cast<CmdMilestoneComplete&>(
                *CmdMilestoneComplete::LevelWindowOpened(first, WindowID::LevelResults))
                .MilestoneName(),
            "RUV-001_window_LevelResults_opened");
  EXPECT_EQ(static_cast<CmdMilestoneComplete&>(*CmdMilestoneComplete::LevelCompletetionCompleted(first))
                .MilestoneName(),
            "RUV-001_level_completion_completed");
  // Tutorial steps are counted from 1.
  EXPECT_EQ(static_cast<CmdMilestoneComplete&>(
                *CmdMilestoneComplete::TutorialStepActivated(TutorialId::Keys, 1))
                .MilestoneName(),
            "tutorial_Keys_1_started");
  EXPECT_EQ(static_cast<CmdMilestoneComplete&>(
                *CmdMilestoneComplete::TutorialStepCompleted(TutorialId::Welcome, 2))
                .MilestoneName(),
            "tutorial_Welcome_2_completed");
  CmdMilestoneComplete::TrackLevelWindowClosed(WindowID::PreLevel, first);
  // A single entry means that building the five commands above announced nothing; the Track call
  // did.
  EXPECT_EQ(names, Names{"RUV-001_window_PreLevel_closed"});
  EventManager::CleanUp();
}

}  // namespace
}  // namespace tc
