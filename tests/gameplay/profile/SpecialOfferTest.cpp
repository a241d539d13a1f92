/*
 * Drives SpecialOfferController through whole offer periods: start, countdown, expiry, the move to
 * the next trigger, purchase and restart. The fixture plays the rest of the game: it answers
 * requests for the saved record, the current case, the cheats and the HUD slot, and stores the
 * updates and ticks the controller broadcasts. Start installs a config and launches the
 * controller, StartAgain relaunches it from the saved record, Pass moves time and SwitchOn forces
 * a validation. Config times are in seconds, while records and remaining times are in
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/SpecialOfferController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/ClockWorld.h"

namespace tc {
namespace {

constexpr int64_t kSec = 1000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 86'400'000;
constexpr const char* kProduct = "com.dazarazovo.qzr.offer";

// The icon as the offer sees it: what it was given.
class TestOfferIcon : public platform::Component, public ISpecialOfferIcon {
 public:
  // Filled from the template's settings, which give 5; offers for StarterPack_2_0 find this icon,
  // while one for Specialoffer3 does not.
  int32_t id = 0;
  // Empty until Init is called, so a test can tell an icon that was created from one that was also
  // set up.
  std::optional<SpecialOfferId> initialised;
  std::string timer;

  void Init(const SpecialOfferGameConfig& desc) override { initialised = desc.id; }
  void UpdateTimer(const std::string& text) override { timer = text; }
  void Serialize(platform::Archive& a) override { a.Field("id", id); }
};

// A trigger that completes when its cheat is switched on.
ExpressionConfig Trigger(int32_t cheat) {
  ExpressionConfig t;
  // The expression consists of the single tag A, so the trigger is complete exactly when this one
  // condition holds.
  t.conditions = platform::Json::array({{{"conditionTag", "A"}, {"type", 15}, {"cheatId", cheat}}});
  t.expression = "A";
  return t;
}

// Builds an offer whose trigger i listens to cheat 100 + i, so SwitchOn(102) completes the third
// trigger, index 2. Leaving both times at 0 makes the offer personal; a start time makes it
// global.
SpecialOfferGameConfig Offer(int32_t durationInSec, int32_t triggers, int64_t startSec = 0,
                             int64_t endSec = 0) {
  SpecialOfferGameConfig o;
  o.id = SpecialOfferId::StarterPack_2_0;
  o.productId = kProduct;
  o.durationInSec = durationInSec;
  for (int32_t i = 0; i < triggers; ++i) o.activationConditions.push_back(Trigger(100 + i));
  o.startTimeInSec = startSec;
  o.endTimeInSec = endSec;
  return o;
}

// Clocks by hand, the saved record in memory (written and read back as the service keeps
// it), the case the player is in, switchable triggers and the HUD slot.
class SpecialOfferTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    // The template below names this type, so it has to be registered before an icon is created
    // from it.
    platform::ComponentRegistry::Instance().Register<TestOfferIcon>("TestOfferIcon");
    engine.emplace();
    engine->PutData("templates/offers/Icon.json",
                    R"({"name": "Icon", "components": [{"type": "TestOfferIcon", "settings": {"id": 5}}]})");
    EventManager::Subscribe<SyncSpecialOfferStats>(this, &state, [this](SyncSpecialOfferStats& r) {
      // Hands out a pointer into state, not a copy. It goes stale when state is replaced, so
      // StartAgain removes the old controller first.
      r.stats = &state.GetSpecialOfferStats(r.id);
    });
    EventManager::Subscribe<EvUpdateSpecialOffer>(this, &state, [this](const EvUpdateSpecialOffer& e) {
      SpecialOfferStats& entry = state.GetSpecialOfferStats(e.stats.id);
      entry = e.stats;
      // Counts saves, which lets a test show that a countdown tick causes none.
      ++writes;
    });
    EventManager::Subscribe<SyncCurrentChapter>(this, &caseId, [this](SyncCurrentChapter& r) {
      r.caseId = caseId;
      r.success = true;
    });
    EventManager::Subscribe<SyncCheatState>(this, &cheats, [this](SyncCheatState& r) {
      // A cheat counts as active while its number is in the set; SwitchOn only adds, so it stays
      // on for the rest of the test.
      r.active = cheats.count(static_cast<int32_t>(r.id)) > 0;
    });
    EventManager::Subscribe<SyncSpecialOfferSlot>(this, &slot, [this](SyncSpecialOfferSlot& r) {
      // With withSlot off the request goes back without a slot, as if no HUD were there.
      if (withSlot) r.slot = &slot->GetTransform();
    });
    EventManager::Subscribe<EvSpecialOfferTimerUpdated>(
        this, &ticks, [this](const EvSpecialOfferTimerUpdated& e) { ticks.push_back(e); });
    slot = platform::GameObject::Create("Slot");
  }
  void TearDown() override {
    controllerObject = nullptr;
    // Undoes SetUp in reverse: the engine goes before the clocks that ClockWorld set up.
    engine.reset();
    ClockWorld::TearDown();
  }

  // The controller as the game scene starts it.
  void Start(std::vector<SpecialOfferGameConfig> offers) {
    configured = offers;
    GameConfig config;
    config.specialOffers = std::move(offers);
    // emplace ends the previous scoped config before the new one begins, so tests may call Start
    // repeatedly in a loop.
    gameConfig.emplace(std::move(config));
    StartAgain();
  }
  // Another start of the game: the old controller goes, the record is what the service kept.
  void StartAgain() {
    // The old controller is destroyed and a frame runs before the record is replaced, so two
    // controllers never work on the same offers.
    if (controllerObject) {
      platform::Destroy(controllerObject);
      engine->Frame(0.f);
    }
    // The round trip through JSON means that a field lost in saving or loading shows up as a wrong
    // result after the restart.
    state = PrivateGameState::FromJson(state.ToJson());
    controllerObject = platform::GameObject::Create("SpecialOffers");
    // The icon templates are in place before the controller is added, and a frame passes before a
    // test looks at the outcome.
    controllerObject->AddComponent<SpecialOffersSettings>()->icons.emplace_back("offers/Icon");
    controller = controllerObject->AddComponent<SpecialOfferController>();
    engine->Frame(0.f);
  }
  // Time passes on the device, the server and the engine alike.
  void Pass(int64_t ms) {
    // The device clock jumps by the full amount, but the engine gets a single Tick 20 ms later.
    // Even Pass(kDay) is therefore one tick, and the controller has to work out the remaining time
    // from the clock rather than by counting ticks.
    device->AdvanceMs(ms);
    engineMs += 20;
    Tick(engineMs);
  }
  // The broadcast makes the controller validate its offers. A number that no trigger uses, such as
  // 999, gives a validation without completing anything.
  void SwitchOn(int32_t cheat) {
    cheats.insert(cheat);
    EventManager::Broadcast(EvCheatsChanged{});
  }

  // Returns a copy, so a test can keep it and compare it with the record later.
  SpecialOfferStats Record(SpecialOfferId id = SpecialOfferId::StarterPack_2_0) {
    return state.GetSpecialOfferStats(id);
  }
  SpecialOffer& OfferNamed(SpecialOfferId id = SpecialOfferId::StarterPack_2_0) {
    SpecialOffer* offer = controller->FindOffer(id);
    EXPECT_NE(offer, nullptr);
    return *offer;
  }
  // Asks through the event system as other code would; without an answer the request keeps its
  // default.
  bool Active(SpecialOfferId id = SpecialOfferId::StarterPack_2_0) {
    SyncActiveSpecialOffer r;
    r.id = id;
    return EventManager::SyncBroadcast(r).isActve;
  }
  TestOfferIcon* Icon() {
    // Skips children that are already destroyed but still attached to the slot, so an icon that
    // was taken away counts as gone.
    for (const auto& child : slot->Children()) {
      if (child->IsAlive()) return child->GetComponent<TestOfferIcon>();
    }
    return nullptr;
  }
  static int64_t ServerNow() { return Now(TimerType::ServerLogic); }

  std::optional<platform::Engine> engine;
  std::optional<ScopedGameConfig> gameConfig;
  std::vector<SpecialOfferGameConfig> configured;
  PrivateGameState state;
  int writes = 0;
  CaseId caseId = CaseId::KZQ;
  std::set<int32_t> cheats;
  bool withSlot = true;
  platform::GameObject* slot = nullptr;
  platform::GameObject* controllerObject = nullptr;
  SpecialOfferController* controller = nullptr;
  std::vector<EvSpecialOfferTimerUpdated> ticks;
  int64_t engineMs = 0;
};

// Which offers start a period when the game starts, and when that period began.
TEST_F(SpecialOfferTest, StartOfAPeriodByKindOfOfferAndCase) {
  // Offers are configured in seconds, hence the division; the expected activation times below are
  // turned back into milliseconds with kSec.
  const int64_t nowSec = kUtcMs / 1000;
  struct Row {
    const char* name;
    SpecialOfferGameConfig offer;
    CaseId inCase;
    std::optional<SpecialOfferStats> stored;
    bool runs;
    // What the record must hold after the start. 0 means that no period ever began, and a stored
    // activation must survive even when its period is over.
    int64_t activation;  // -1: now
  };
  // A personal period begins now, a global one at its configured start: started 3600 s ago, it
  // gets (nowSec - 3600) * 1000. Being in KZQ matters only for beginning a personal period, so the
  // stored one from 600 s ago goes on in RUV with 3000 s left.
  const std::vector<Row> rows = {
      {"personal in KZQ", Offer(3600, 1), CaseId::KZQ, {}, true, -1},
      {"both times 0 is personal", Offer(3600, 1, 0, 0), CaseId::KZQ, {}, true, -1},
      {"a length of 0 never runs", Offer(0, 1), CaseId::KZQ, {}, false, 0},
      {"no trigger, no period", Offer(3600, 0), CaseId::KZQ, {}, false, 0},
      {"idle outside KZQ stays idle", Offer(3600, 1), CaseId::RUV, {}, false, 0},
      {"global started an hour ago counts from its start",
       Offer(86400, 1, nowSec - 3600, nowSec + 3600), CaseId::KZQ, {}, true, (nowSec - 3600) * kSec},
      {"global ending 40 days ahead runs", Offer(86400 * 60, 1, nowSec - 10, nowSec + 40 * 86400),
       CaseId::KZQ, {}, true, (nowSec - 10) * kSec},
      {"global not started yet waits", Offer(86400, 1, nowSec + 3600, nowSec + 7200), CaseId::KZQ,
       {}, false, 0},
      {"global already over stays off", Offer(86400, 1, nowSec - 7200, nowSec - 3600),
       CaseId::KZQ, {}, false, 0},
      {"global with only an end never starts", Offer(86400, 1, 0, nowSec + 3600), CaseId::KZQ, {},
       false, 0},
      {"personal activated 30 days ago is over", Offer(3600, 1), CaseId::KZQ,
       SpecialOfferStats{SpecialOfferId::StarterPack_2_0, true, false, kUtcMs - 30 * kDay, 0},
       false, kUtcMs - 30 * kDay},
      {"a running personal period goes on outside KZQ", Offer(3600, 1), CaseId::RUV,
       SpecialOfferStats{SpecialOfferId::StarterPack_2_0, true, false, kUtcMs - 600 * kSec, 0},
       true, kUtcMs - 600 * kSec},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row begins with an empty record; otherwise the activation of the row before would
    // decide this one. Record and case must be set before Start, which reads both.
    state = PrivateGameState{};
    if (row.stored) state.GetSpecialOfferStats(row.stored->id) = *row.stored;
    caseId = row.inCase;
    Start({row.offer});
    EXPECT_EQ(Active(), row.runs);
    EXPECT_EQ(Icon() != nullptr, row.runs);
    // Replaces the -1 marker with the server's time, which has not moved since Start.
    EXPECT_EQ(Record().activationTimeInMS, row.activation == -1 ? ServerNow() : row.activation);
    if (row.runs) {
      EXPECT_GT(OfferNamed().TimeLeftMs(), 0);
      EXPECT_EQ(Icon()->initialised, SpecialOfferId::StarterPack_2_0);
    }
  }
}

// Three triggers, none ever completing: three periods, each starting at the validation that
// finds the one before over, and then nothing more.
TEST_F(SpecialOfferTest, AChainOfThreeRunsThreePeriodsThenStaysExpired) {
  Start({Offer(3600, 3)});
  for (int32_t period = 0; period < 3; ++period) {
    SCOPED_TRACE(period);
    // Each restart finds the previous period over and advances the index by one: 0, 1, 2. The new
    // period counts from the restart, not from the end of the old one five seconds earlier.
    EXPECT_EQ(Record().triggerIndex, period);
    EXPECT_EQ(Record().activationTimeInMS, ServerNow());
    EXPECT_FALSE(Record().wasShown);
    ASSERT_TRUE(Active());
    Pass(30 * 60 * kSec);
    EXPECT_TRUE(Active());
    EXPECT_EQ(OfferNamed().TimeLeftMs(), 30 * 60 * kSec);
    // The countdown ends exactly at the period's end: over, but not yet past it.
    Pass(30 * 60 * kSec);
    EXPECT_FALSE(Active());
    EXPECT_EQ(Icon(), nullptr);
    EXPECT_EQ(Record().triggerIndex, period);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back().timeLeftInMS, 0);
    // Steps past the exact end, so that the validation at the next start sees the period as over
    // and moves on.
    Pass(5 * kSec);
    EXPECT_FALSE(Active()) << "nothing validates the offer until the next start";
    StartAgain();
  }
  // The last restart had no trigger after index 2 to go to, so the record stays there, expired.
  EXPECT_EQ(Record().triggerIndex, 2);
  EXPECT_FALSE(Active());
  EXPECT_EQ(Icon(), nullptr);
  Pass(kDay);
  // Even a day later another start must not begin the chain again.
  StartAgain();
  EXPECT_FALSE(Active());
  EXPECT_EQ(Record().triggerIndex, 2);
}

TEST_F(SpecialOfferTest, ALaterTriggerRestartsTheOfferThere) {
  Start({Offer(3600, 3)});
  Pass(20 * 60 * kSec);
  SpecialOfferStats shown = Record();
  // Set by hand so that the check below can prove that the jump clears it.
  shown.wasShown = true;
  state.GetSpecialOfferStats(shown.id) = shown;
  // Completes index 2 directly from index 0; the trigger in between is skipped and need not
  // complete.
  SwitchOn(102);
  EXPECT_EQ(Record().triggerIndex, 2);
  EXPECT_EQ(Record().activationTimeInMS, ServerNow());
  EXPECT_FALSE(Record().wasShown);
  // 40 minutes were left of the first period; the jump gives the full hour again instead of
  // carrying them over.
  EXPECT_EQ(OfferNamed().TimeLeftMs(), 3600 * kSec) << "a fresh period";
  EXPECT_NE(Icon(), nullptr);
  // The current trigger and the ones before it never move the chain.
  SwitchOn(100);
  // Cheats 100 and 101 belong to indices 0 and 1, both behind the current one.
  SwitchOn(101);
  EXPECT_EQ(Record().triggerIndex, 2);
}

TEST_F(SpecialOfferTest, AnEmptyTriggerNeverJumpsButTimeStillMovesOn) {
  SpecialOfferGameConfig offer = Offer(3600, 1);
  // The second trigger has no conditions and no expression. It must not count as completed, or the
  // validation below would jump to index 1.
  offer.activationConditions.push_back(ExpressionConfig{});
  Start({offer});
  SwitchOn(100);
  EXPECT_EQ(Record().triggerIndex, 0);
  // 3601 s, one second past the period, so the restart finds it over.
  Pass(3600 * kSec + kSec);
  StartAgain();
  EXPECT_EQ(Record().triggerIndex, 1) << "the period ran out and the next trigger began";
  EXPECT_TRUE(Active());
}

TEST_F(SpecialOfferTest, OutsideKZQAnIdleOfferWaitsAndARunningOneGoesOn) {
  caseId = CaseId::RUV;
  Start({Offer(3600, 2)});
  SwitchOn(999);  // any validation
  EXPECT_FALSE(Active());
  // Changing the case alone tells the controller nothing; it is noticed at the validation that the
  // next SwitchOn causes.
  caseId = CaseId::KZQ;
  SwitchOn(998);
  EXPECT_TRUE(Active());
  caseId = CaseId::RUV;
  SwitchOn(997);
  EXPECT_TRUE(Active());
  EXPECT_NE(Icon(), nullptr);
}

TEST_F(SpecialOfferTest, AChangedGlobalStartResetsTheChainButNotAPurchase) {
  const int64_t nowSec = kUtcMs / 1000;
  for (const bool purchased : {false, true}) {
    SCOPED_TRACE(purchased);
    state = PrivateGameState{};
    // The stored activation lies 99,000 s back while the offer now starts 60 s ago. The mismatch
    // marks a new run of the offer, so index 1 goes back to 0 and the activation follows the new
    // start; only the purchase survives.
    state.GetSpecialOfferStats(SpecialOfferId::StarterPack_2_0) =
        SpecialOfferStats{SpecialOfferId::StarterPack_2_0, true, purchased, (nowSec - 99'000) * kSec, 1};
    Start({Offer(86400, 2, nowSec - 60, nowSec + 3600)});
    EXPECT_EQ(Record().triggerIndex, 0);
    EXPECT_EQ(Record().activationTimeInMS, (nowSec - 60) * kSec);
    EXPECT_EQ(Record().purchased, purchased);
    EXPECT_EQ(Active(), !purchased);
    EXPECT_EQ(Icon() != nullptr, !purchased);
  }
}

TEST_F(SpecialOfferTest, OnlyItsOwnProductEndsTheOfferForGood) {
  Start({Offer(3600, 3)});
  const SpecialOfferStats before = Record();
  EventManager::Broadcast(EvIapPurchased{"com.dazarazovo.qzr.goldpack1", "t", "tx1", "", false});
  // Compares the whole record, so a purchase of another product may not change a single field.
  EXPECT_EQ(Record(), before);
  EXPECT_TRUE(Active());
  // Drops the ticks so far, so that any entry after the purchase would come from a countdown still
  // running.
  ticks.clear();
  EventManager::Broadcast(EvIapPurchased{kProduct, "t", "tx2", "", false});
  EXPECT_TRUE(Record().purchased);
  EXPECT_FALSE(Active());
  EXPECT_EQ(Icon(), nullptr);
  Pass(kSec);
  EXPECT_TRUE(ticks.empty()) << "no countdown left";
  // Neither a later trigger nor the next period brings it back.
  SwitchOn(102);
  // Well past the 3600 s period, so this restart would move on to the next trigger if the offer
  // were not purchased.
  Pass(2 * kHour);
  StartAgain();
  EXPECT_FALSE(Active());
  EXPECT_EQ(Icon(), nullptr);
  EXPECT_TRUE(Record().purchased);
}

TEST_F(SpecialOfferTest, APeriodGoesOnAfterARestartFromTheSavedRecord) {
  Start({Offer(3600, 2)});
  const int64_t activation = Record().activationTimeInMS;
  Pass(25 * 60 * kSec);
  StartAgain();
  EXPECT_EQ(Record().activationTimeInMS, activation);
  EXPECT_EQ(Record().triggerIndex, 0);
  EXPECT_TRUE(Active());
  // The hour is measured from the stored activation: 60 - 25 = 35 minutes. Counting from the
  // restart would show a full hour.
  EXPECT_EQ(OfferNamed().TimeLeftMs(), 35 * 60 * kSec);
  EXPECT_EQ(Icon()->timer, "00:35:00");
}

TEST_F(SpecialOfferTest, TheCountdownTicksWithItsText) {
  Start({Offer(7200, 1)});
  ASSERT_FALSE(ticks.empty()) << "the first tick comes at once";
  EXPECT_EQ(ticks.back().id, SpecialOfferId::StarterPack_2_0);
  EXPECT_EQ(ticks.back().timeLeftInMS, 7200 * kSec);
  EXPECT_EQ(ticks.back().timeText, "02:00:00");
  // 7200 - 61 = 7139 s, which is 1 h 58 min 59 s.
  Pass(61 * kSec);
  EXPECT_EQ(ticks.back().timeText, "01:58:59");
  EXPECT_EQ(Icon()->timer, "01:58:59");
}

TEST_F(SpecialOfferTest, AGlobalEndFarAheadCountsDownWithoutEndingEarly) {
  const int64_t nowSec = kUtcMs / 1000;
  // 40 days are 3,456,000,000 ms, more than a signed 32-bit number holds, so a narrower type would
  // end the offer early. The 60-day length reaches beyond the configured end, so the end decides.
  Start({Offer(86400 * 60, 1, nowSec - 10, nowSec + 40 * 86400)});
  Pass(kSec);
  Pass(kSec);
  EXPECT_TRUE(Active());
  EXPECT_EQ(OfferNamed().TimeLeftMs(), 40 * kDay - 2 * kSec);
  // Hours are not split into days: 40 days are 960 hours, less the two seconds passed.
  EXPECT_EQ(ticks.back().timeText, "959:59:58");
  const int written = writes;
  Pass(kSec);
  EXPECT_EQ(writes, written) << "a tick writes nothing";
}

TEST_F(SpecialOfferTest, MissingIconTemplateOrSlotIsReported) {
  // Must exist before Start, since the messages are logged while the controller starts.
  platform::LogCapture log;
  SpecialOfferGameConfig other = Offer(3600, 1);
  other.id = SpecialOfferId::Specialoffer3;
  withSlot = false;
  Start({other, Offer(3600, 1)});
  EXPECT_TRUE(log.Contains("Special offer icon not found Specialoffer3"));
  // The offer without a matching icon template is dropped, while the other is kept even though its
  // slot is missing.
  EXPECT_EQ(controller->Offers().size(), 1u);
  EXPECT_TRUE(log.Contains("Special offer slot not found"));
  EXPECT_TRUE(Active()) << "the countdown runs without an icon";
  Pass(kSec);
  // Without an icon no timer event goes out, although the offer itself stays active.
  EXPECT_TRUE(ticks.empty());
}

}  // namespace
}  // namespace tc
