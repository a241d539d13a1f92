#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "app/AppComponents.h"
#include "app/FramePixels.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/story/BossAndLoupe.h"
#include "platform/engine/Camera.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/TapDriver.h"

namespace tc {
namespace {

using testing::Pixels;
using testing::Rgba;

// The footprints level as it is shipped, its loupe over the field.
class LoupePictureTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
    presenter = std::make_unique<platform::Presenter>(*engine, &null);
    LevelSession::Options options;
    options.levelFile = std::string(TC_DATA_DIR) + "/levels/17_footprints.json";
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    session->Start();
  }
  void TearDown() override {
    session.reset();
    presenter.reset();
    GameDataWorld::TearDown();
  }

  platform::NullRenderer null;
  std::unique_ptr<platform::Presenter> presenter;
  std::unique_ptr<LevelSession> session;
};

// Inside the rim the lens shows the tiles under it enlarged: the picture there differs from the
// same place without the lens, and it is a picture, not the flat colour of something covering it.
TEST_F(LoupePictureTest, TheLensShowsTheTilesUnderItMagnified) {
  Frames(400);
  Loupe* loupe = platform::FindObjectOfType<Loupe>();
  ASSERT_NE(loupe, nullptr);
  auto* lens = platform::Camera::Main()->GetComponent<LoupeMagifierGlassVolume>();
  ASSERT_NE(lens, nullptr);
  ASSERT_TRUE(lens->Enabled());
  platform::ScreenRect rim;
  ASSERT_TRUE(platform::DrawnRect(loupe->GetGameObject(), rim));
  const Pixels magnified = testing::DrawFrame(*presenter, null, "loupe-on");
  lens->SetEnabled(false);
  const Pixels plain = testing::DrawFrame(*presenter, null, "loupe-off");
  ASSERT_TRUE(magnified.Valid() && plain.Valid());

  // The middle of the glass, well inside the rim (pixels, y down).
  const int cx = static_cast<int>(std::lround(rim.x + rim.w * 0.5f));
  const int cy = static_cast<int>(std::lround(960.f - (rim.y + rim.h * 0.5f)));
  const int r = static_cast<int>(rim.w * 0.3f);
  int inside = 0;
  int differing = 0;
  std::set<int> colours;
  for (int y = cy - r; y <= cy + r; ++y) {
    for (int x = cx - r; x <= cx + r; ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
      ++inside;
      const Rgba a = magnified.At(x, y);
      const Rgba b = plain.At(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++differing;
      colours.insert((a.r / 16) << 8 | (a.g / 16) << 4 | (a.b / 16));
    }
  }
  ASSERT_GT(inside, 1000);
  EXPECT_GT(differing, inside / 5) << "the lens changes what shows under it";
  EXPECT_GT(colours.size(), 8u) << "the glass shows a picture, not one colour";
}

}  // namespace
}  // namespace tc
