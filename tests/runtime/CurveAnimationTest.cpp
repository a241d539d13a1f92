/*
 * Checks the three-point curve on its own, then a whole flight driven by hand-stepped engine
 * frames. The flight tests install a seeded random source so the path is repeatable, and put back
 * the previous source and engine time afterwards.
 */
#include "runtime/CurveAnimation.h"

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Vector3;

TEST(CurveAnimationTest, TheCurvePassesThroughItsThreePoints) {
  const Vector3 a{0.f, 0.f, 0.f}, b{2.f, -1.f, 0.f}, c{5.f, 4.f, 1.f};
  EXPECT_EQ(CurveAnimation::CatmullRom(a, b, c, 0.f), a);
  EXPECT_EQ(CurveAnimation::CatmullRom(a, b, c, 0.5f), b);
  EXPECT_EQ(CurveAnimation::CatmullRom(a, b, c, 1.f), c);
  EXPECT_EQ(CurveAnimation::CatmullRom(a, b, c, 7.f), c) << "held at the end";
}

class CurveAnimationFlightTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::Random::SetCurrent(previous_);
    platform::Time::Reset();
  }

  platform::Random random_{42};
  // The generator above must be declared first, since its address is installed here while the
  // members are being initialised.
  platform::Random* previous_ = platform::Random::SetCurrent(&random_);
  platform::Engine engine;
};

TEST_F(CurveAnimationFlightTest, ThrowsTheObjectToJustShortOfTheTargetInOneSecondThenDestroysIt) {
  GameObject* target = GameObject::Create("CoinTarget");
  target->GetTransform().SetPosition({5.f, 5.f, 0.f});
  GameObject* coin = GameObject::Create("Coin");
  const LifeToken life = coin->Life();
  auto* anim = coin->AddComponent<CurveAnimation>();
  anim->target = &target->GetTransform();
  anim->StartAnimation();
  ASSERT_TRUE(anim->Running());

  float lowest = 0.f;
  float biggest = 1.f;
  for (int i = 0; i < 9; ++i) {
    engine.Frame(0.1f);
    lowest = std::min(lowest, coin->GetTransform().Position().y);
    biggest = std::max(biggest, coin->GetTransform().LocalScale().x);
  }
  EXPECT_FALSE(coin->IsDestroyed()) << "still flying at 0.9 s";
  // Both the start and the target lie at or above zero height, so a negative height can only come
  // from the curve's middle point.
  EXPECT_LT(lowest, 0.f) << "the path first dips below its start";
  EXPECT_GT(biggest, 1.5f) << "the scale swells on the way";
  engine.Frame(0.1f);
  // Eleven frames make 1.1 s, so rounding in the sum of 0.1 steps cannot leave the flight just
  // short of its end. The life token is asked because the object itself may be gone.
  engine.Frame(0.1f);
  EXPECT_FALSE(life.Alive());
}

TEST_F(CurveAnimationFlightTest, WithoutATargetItSaysSoAndStaysPut) {
  platform::LogCapture log;
  GameObject* coin = GameObject::Create("Coin");
  auto* anim = coin->AddComponent<CurveAnimation>();
  anim->StartAnimation();
  EXPECT_FALSE(anim->Running());
  EXPECT_TRUE(log.Contains("no target"));
  engine.Frame(2.f);
  EXPECT_FALSE(coin->IsDestroyed());
}

}  // namespace
}  // namespace tc
