/*
 * Tests the views of the level screen one at a time, without a running level. A test adds a
 * component, listens to its outputs, broadcasts the events a level would send, and compares what
 * the view passed on. Views that ask for the score or the star thresholds get their answers from
 * the fixture, so Answer has to be called before such a view is switched on. Easing is followed by
 * running frames; the other views react within the broadcast.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/level/LevelViews.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "runtime/GlobalTimer.h"
#include "ui/windows/GameHUD.h"

namespace tc {
namespace {

using testing::Recorder;

class LevelViewsTest : public testing::LevelWorld {
 protected:
  // Declares the parameters the views set on their animators, so that a test can read them back
  // with GetBool. The one looping state has nothing to do.
  static std::shared_ptr<const platform::AnimatorController> Controller() {
    return platform::AnimatorController::Parse(platform::Json::parse(R"({
        "parameters": [{"name": "Show", "type": "Bool"}, {"name": "Highlight", "type": "Bool"},
                       {"name": "PlayEffect", "type": "Trigger"}],
        "layers": [{"states": [{"name": "Idle", "loop": true}]}]})"),
                                               "test");
  }
  platform::Animator& WithAnimator(platform::Component& c) {
    auto* a = c.GetGameObject().AddComponent<platform::Animator>();
    a->SetController(Controller());
    return *a;
  }
  // Answers the score requests as a score controller would.
  void Answer(int32_t score, int32_t stars, std::vector<int32_t> thresholds) {
    answeredScore = score;
    answeredStars = stars;
    thresholds_ = std::move(thresholds);
    // Subscribes once. The handlers read the fixture's fields when asked, so later calls only
    // change the values; a second subscription would answer the same request twice.
    if (subscribed_) return;
    subscribed_ = true;
    EventManager::Subscribe<SyncScoreState>(this, this, [this](SyncScoreState& r) {
      r.score = answeredScore;
      r.starsCount = answeredStars;
    });
    // Hands out a pointer to the fixture's own list, which stays valid between requests; a later
    // Answer changes the contents behind it.
    EventManager::Subscribe<SyncRequestProgressParams>(
        this, this, [this](SyncRequestProgressParams& r) { r.scoreForEachStarsOrNull = &thresholds_; });
  }

  int32_t answeredScore = 0;
  int32_t answeredStars = 0;

 private:
  std::vector<int32_t> thresholds_;
  bool subscribed_ = false;
};

TEST_F(LevelViewsTest, TheStarBarFillsBetweenTheMarksOfItsThresholds) {
  Answer(0, 0, {1000, 2000, 3000});
  auto* bar = AddComponent<StarProgressBar>("Bar");
  bar->visualProgressForStarsX3 = {0.3f, 0.6f, 0.9f};
  // Off and on again, so that the bar takes up the marks that were set after it was added.
  bar->SetEnabled(false);
  bar->SetEnabled(true);
  struct Case {
    float score;
    float fill;
  };
  // Linear between marks: 1500 lies halfway from 1000 to 2000, so the fill is halfway from 0.3 to
  // 0.6, which is 0.45. Past the last threshold the rest fills over another 3000 points, so 4500
  // gives 0.95, and from 6000 on it stays at 1.
  const Case cases[] = {{0, 0.f},      {500, 0.15f}, {1000, 0.3f}, {1500, 0.45f}, {3000, 0.9f},
                        {4500, 0.95f}, {6000, 1.f},  {9000, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    const auto fill = bar->Fill(c.score);
    ASSERT_TRUE(fill.has_value());
    EXPECT_NEAR(*fill, c.fill, 1e-5f);
  }

  Answer(0, 0, {100, 200, 300, 400, 500});
  std::vector<bool> three, five;
  bar->is3StarsBar.AddListener([&](const bool& on) { three.push_back(on); });
  bar->is5StarsBar.AddListener([&](const bool& on) { five.push_back(on); });
  bar->SetEnabled(false);
  bar->SetEnabled(true);
  // One value per listener: the bar reports its layout when it is switched on, and five thresholds
  // choose the layout with five stars.
  EXPECT_EQ(three, std::vector<bool>{false});
  EXPECT_EQ(five, std::vector<bool>{true});
  // 300 is the third threshold, so the fill is exactly the third mark, index 2.
  EXPECT_NEAR(*bar->Fill(300), bar->visualProgressForStarsX5[2], 1e-5f);
}

TEST_F(LevelViewsTest, TheStarBarFollowsTheEasedScoreAndShowsItsHead) {
  Answer(0, 0, {1000, 2000, 3000});
  platform::GameObject* object = platform::GameObject::Create("Score");
  auto* easing = object->AddComponent<IntEasingEffect>();
  auto* number = object->AddComponent<ScoreDataProvider>();
  platform::GameObject* head = platform::GameObject::Create("Head", &object->GetTransform());
  head->GetTransform().SetLocalPosition({2.f, 3.f, 0.f});
  // Inactive while the bar is added, so that its references to the easing and the head are in
  // place before it is first switched on.
  object->SetActive(false);
  auto* bar = object->AddComponent<StarProgressBar>();
  bar->easingEffect = platform::ObjectRef(".");
  bar->headTransform = platform::ObjectRef("Head");
  std::vector<float> fills;
  bar->OnValueChanged.AddListener([&](const float& f) { fills.push_back(f); });
  object->SetActive(true);
  WithAnimator(*number);
  ASSERT_EQ(number->LastText(), "0");
  EventManager::Broadcast(EvScoreChanged{0, 1500, 0.5f});
  Frames(60);  // one second of the two
  const int32_t halfway = easing->Shown();
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 1500);
  EXPECT_EQ(number->LastText(), std::to_string(halfway));
  // 140 frames in all, past the two seconds of the easing, so the number must have arrived.
  Frames(80);
  EXPECT_EQ(easing->Shown(), 1500);
  EXPECT_EQ(number->LastText(), "1500");
  // 1500 is halfway between the first two thresholds, as in the test above.
  EXPECT_NEAR(fills.back(), 0.45f, 1e-5f) << "the bar moves with the number";
  SyncStarProgressBarHeadPosition position;
  EventManager::SyncBroadcast(position);
  ASSERT_TRUE(position.headPosition.has_value());
  // The head child was placed at x = 2, and its position is what the bar answers with.
  EXPECT_FLOAT_EQ(position.headPosition->x, 2.f);

  // A new level's score of 0 shows at once.
  EventManager::Broadcast(EvScoreChanged{0, 0, 0.f});
  EXPECT_EQ(number->LastText(), "0");
  EXPECT_FALSE(easing->Animating());
}

// The first delta of 100 starts at frame 0 and the second of 200 at frame 30, and each runs for
// two seconds or 120 frames. At frame 130 only the second is left, at 170 both are done, and 100 +
// 100 + 200 = 400 is shown.
TEST_F(LevelViewsTest, EasedDeltasRunSideBySide) {
  auto* easing = AddComponent<IntEasingEffect>();
  easing->Reset(100);
  easing->SetValue(200);
  Frames(30);
  easing->SetValue(400);
  // Value is the target and changes at once; Shown is what catches up with it.
  EXPECT_EQ(easing->Value(), 400);
  Frames(100);
  EXPECT_TRUE(easing->Animating()) << "the second delta still runs";
  Frames(40);
  EXPECT_FALSE(easing->Animating());
  EXPECT_EQ(easing->Shown(), 400);
}

TEST_F(LevelViewsTest, TheComboViewGivesOneCuePerKindOfChange) {
  auto* view = AddComponent<ComboView>();
  std::vector<std::string> cues;
  view->comboMultiplierChanged.AddListener([&](const std::string& m) { cues.push_back("x" + m); });
  view->comboMultiplierIncreased.AddListener([&] { cues.push_back("up"); });
  view->comboMultiplierDecreased.AddListener([&] { cues.push_back("down"); });
  view->comboTimerReseted.AddListener([&] { cues.push_back("again"); });
  int timeIsUp = 0;
  view->comboTimeIsUp.AddListener([&] { ++timeIsUp; });

  EventManager::Broadcast(EvComboChanged{1, false, false, false});  // a reset
  EventManager::Broadcast(EvComboChanged{2, true, true, false});    // a promotion
  EventManager::Broadcast(EvComboChanged{1, true, false, false});   // a decay
  EventManager::Broadcast(EvComboChanged{5, false, false, true});   // a match at five
  // The multiplier is reported for all four events, followed by one cue at most: none for the
  // reset, then up, down, and again for a match that leaves the multiplier as it is.
  EXPECT_EQ(cues, (std::vector<std::string>{"x1", "x2", "up", "x1", "down", "x5", "again"}));
  EventManager::Broadcast(EvComboProgressChanged{0.5f});
  EventManager::Broadcast(EvComboProgressChanged{0.2f});
  EventManager::Broadcast(EvComboProgressChanged{0.1f});
  // 0.5 gives no cue while 0.2 and 0.1 give one each, so the view does not remember that it has
  // already fired.
  EXPECT_EQ(timeIsUp, 2) << "on every update below the threshold";
}

TEST_F(LevelViewsTest, StarsShowFromTheirThresholdAndHideWithGameMode) {
  std::vector<platform::Animator*> animators;
  for (int i = 1; i <= 3; ++i) {
    auto* star = AddComponent<StarEffect>("Star");
    star->starIndex = i;
    animators.push_back(&WithAnimator(*star));
  }
  // Two stars earned: the stars with index 1 and 2 show and the third stays hidden.
  EventManager::Broadcast(EvScoreChanged{2, 2000, 0.6f});
  EXPECT_TRUE(animators[0]->GetBool("Show"));
  EXPECT_TRUE(animators[1]->GetBool("Show"));
  EXPECT_FALSE(animators[2]->GetBool("Show"));
  for (bool mode : {true, false}) {
    // Shows the three stars anew in both passes, so that the hiding is tested for the mode going
    // on and for it going off.
    EventManager::Broadcast(EvScoreChanged{3, 3000, 1.f});
    EventManager::Broadcast(EvGameModeStatusChanged{mode});
    for (auto* a : animators) EXPECT_FALSE(a->GetBool("Show"));
  }
}

TEST_F(LevelViewsTest, TheStarsCounterRefreshesOnlyForResultsWithStars) {
  int32_t earned = 4;
  EventManager::Subscribe<SyncCurrentChapter>(this, this,
                                              [](SyncCurrentChapter& r) { r.caseId = CaseId::TUT; });
  EventManager::Subscribe<SyncCaseStarsStats>(this, this,
                                              [&](SyncCaseStarsStats& r) { r.starsCount = earned; });
  auto* counter = AddComponent<StarsCounter>();
  std::vector<std::string> shown;
  counter->starsProgressInCase.AddListener([&](const std::string& t) { shown.push_back(t); });
  counter->Refresh();
  // Changed before the result without stars arrives: if that one refreshed the counter too, "5/18"
  // would appear twice.
  earned = 5;
  LevelStats none;
  EventManager::Broadcast(EvLevelStatsChanged{{CaseId::TUT, 1}, none});
  LevelStats one;
  one.stars = 1;
  EventManager::Broadcast(EvLevelStatsChanged{{CaseId::TUT, 1}, one});
  EXPECT_EQ(shown, (std::vector<std::string>{"4/18", "5/18"}));
}

TEST_F(LevelViewsTest, TheTimerFollowsTheLevelTimeAndFiresEachThresholdOnce) {
  auto* timer = AddComponent<LevelTimerView>();
  // The threshold is in seconds while the events carry milliseconds; it is crossed between 10500
  // and 9800.
  timer->secondsLeftForNotify = {10};
  std::vector<std::string> texts;
  std::vector<float> speeds;
  std::vector<float> progress;
  std::vector<bool> up;
  int notified = 0;
  int increased = 0;
  timer->timerText.AddListener([&](const std::string& t) { texts.push_back(t); });
  timer->timerSpeed.AddListener([&](float v) { speeds.push_back(v); });
  timer->timerProgress.AddListener([&](float v) { progress.push_back(v); });
  timer->timeIsUp.AddListener([&](bool v) { up.push_back(v); });
  timer->timerNotify.AddListener([&] { ++notified; });
  timer->timerIncreased.AddListener([&] { ++increased; });
  SyncLevelTimer target;
  EXPECT_EQ(EventManager::SyncBroadcast(target).view, &timer->GetTransform());
  EXPECT_TRUE(texts.empty()) << "no level: nothing until the first change";

  EventManager::Broadcast(EvLevelTimeChanged{10500, 20000, false});
  EventManager::Broadcast(EvLevelTimeChanged{9800, 20000, false});
  EventManager::Broadcast(EvLevelTimeChanged{9000, 20000, true});
  // Seconds are rounded up: 10500 ms reads 0:11 and 9800 ms reads 0:10, while an even 9000 ms
  // stays 0:09.
  EXPECT_EQ(texts, (std::vector<std::string>{"0:11", "0:10", "0:09"}));
  EXPECT_EQ(notified, 1) << "10 s is passed once";
  EXPECT_EQ(increased, 1);
  ASSERT_EQ(speeds.size(), 3u);
  // One round of the ring per limit: 1 / 20 s = 0.05.
  EXPECT_FLOAT_EQ(speeds[0], 0.05f);
  // The share of the limit already used: 1 - 9800 / 20000 = 0.51.
  EXPECT_FLOAT_EQ(progress[1], 0.51f);
  EXPECT_EQ(up, (std::vector<bool>{true, true, true})) << "below 15 s";
  EventManager::Broadcast(EvToggleGameTimer{false, false});
  EXPECT_FLOAT_EQ(speeds.back(), 0.f) << "a stopped clock stops the ring";

  // Untimed: the text and the state, never the speed or the progress.
  speeds.clear();
  progress.clear();
  // A limit of 0 marks the level as untimed and leaves nothing to work out a share or a speed
  // from. With 30 s left the time-is-up state is false again.
  EventManager::Broadcast(EvLevelTimeChanged{30000, 0, false});
  EXPECT_EQ(texts.back(), "0:30");
  EXPECT_TRUE(speeds.empty());
  EXPECT_TRUE(progress.empty());
  EXPECT_FALSE(up.back());
}

// The level HUD shows its timer area only for a timed level.
TEST_F(LevelViewsTest, TheHudShowsTheTimerAreaForTimedLevels) {
  auto* hud = AddComponent<GameHUD>();
  std::vector<bool> shown;
  hud->enableTimer.AddListener([&](bool v) { shown.push_back(v); });
  EventManager::Broadcast(EvToggleGameTimerView{true});
  EventManager::Broadcast(EvToggleGameTimerView{false});
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

TEST(LevelTimerViewText, TotalMinutesAndRoundedUpSeconds) {
  // 59001 ms is rounded up to 60 s before it is split, which gives 1:00 and not 0:60. 3690000 ms
  // are 3690 s, or 61 minutes and 30 seconds, as there is no hours part.
  const std::pair<int64_t, const char*> cases[] = {
      {59001, "1:00"}, {1, "0:01"}, {0, "0:00"}, {3690000, "61:30"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(LevelTimerView::TimeText(ms), text) << ms;
}

}  // namespace
}  // namespace tc
