/*
 * Draws a level's leaderboard and animates the player's row after a better result. The panel asks
 * for the level's sorted entries by a synchronous event, works out the player's present and future
 * place, and fills the list with shared row objects. If the place changes, the list animation
 * moves the row and then a short count raises its score; otherwise the list just focuses on the
 * row. Each further update event repeats the whole path. Rows write to the shared entry, so a
 * heart given or a counted score lasts when the list redraws.
 */
#include "services/LeaderBoardPanel.h"

#include "platform/engine/Archive.h"
#include "platform/engine/WeakRef.h"
#include "services/AvatarLoading.h"
#include "services/FacebookEvents.h"
#include "services/Localization.h"

namespace tc {

// ---- row ----

void LeaderBoardElement::Serialize(platform::Archive& a) {
  a.Field("updatePlace", updatePlace)
      .Field("updateName", updateName)
      .Field("updateScore", updateScore)
      .Field("is1stPlace", is1stPlace)
      .Field("is2ndPlace", is2ndPlace)
      .Field("is3rdPlace", is3rdPlace)
      .Field("is4thPlace", is4thPlace)
      .Field("canMakeLifeGift", canMakeLifeGift)
      .Field("isLifeGifted", isLifeGifted)
      .Field("isMe", isMe)
      .Field("animator", lift.animator)
      .Field("avatarTemplate", avatar.avatarTemplate)
      .Field("avatarContainer", avatar.avatarContainer)
      .Field("myNameTextId", myNameTextId);
}

bool LeaderBoardElement::Up() const { return lift.Get(*this); }

void LeaderBoardElement::SetUp(bool up) { lift.Set(*this, up); }

void LeaderBoardElement::Refresh(int index, const LeaderboardRow& user) {
  indexInArray_ = index;
  userOrNull_ = user;
  // The score at binding time is the starting point from which Animate counts.
  prevScore_ = user ? user->score : 0;
  Refresh();
}

void LeaderBoardElement::Refresh() {
  if (!userOrNull_) return;
  const LeaderboardUser& u = *userOrNull_;
  if (AvatarLoader* loader = avatar.GetOrMake(*this)) {
    // A fake player has no Facebook picture to load, so its sprite is used; without a sprite the
    // picture is left as it is.
    if (!u.isFake) {
      loader->RefreshByFacebookId(u.userId);
    } else if (!u.fakeSpriteOrNull.empty()) {
      loader->RefreshBySprite(u.userId, u.fakeSpriteOrNull);
    }
  }
  is1stPlace.Invoke(indexInArray_ == 0);
  is2ndPlace.Invoke(indexInArray_ == 1);
  is3rdPlace.Invoke(indexInArray_ == 2);
  // Covers every place from the fourth down: index 3 raises it and shows the place as 4.
  is4thPlace.Invoke(indexInArray_ > 2);
  // The player's own row raises neither heart state, so both events get false for it.
  canMakeLifeGift.Invoke(u.allowedToPresent && !u.isMe);
  isLifeGifted.Invoke(!u.allowedToPresent && !u.isMe);
  isMe.Invoke(u.isMe);
  updateScore.Invoke(std::to_string(u.score));
  updateName.Invoke(u.isMe ? LocalizationWrapper::GetLocalization(myNameTextId, "NO TRANSLATION") : u.name);
  updatePlace.Invoke(std::to_string(indexInArray_ + 1));
}

void LeaderBoardElement::Animate(float progress, const LeaderboardRow& target) {
  if (!userOrNull_ || !target) return;
  // A start of 100 and a target of 300 at progress 0.5 give 200. The difference is taken in
  // double, so two distant scores cannot overflow an int.
  const double v = prevScore_ + (static_cast<double>(target->score) - prevScore_) * progress;
  userOrNull_->score = static_cast<int32_t>(v);
  updateScore.Invoke(std::to_string(userOrNull_->score));
}

void LeaderBoardElement::UpdateIndexInArray(int index) {
  indexInArray_ = index;
  // A later Animate then starts from the score now shown, not from the one at binding.
  if (userOrNull_) prevScore_ = userOrNull_->score;
  Refresh();
}

void LeaderBoardElement::OnClick() {
  if (!userOrNull_ || userOrNull_->isMe || !userOrNull_->allowedToPresent) return;
  if (!userOrNull_->isFake) EventManager::Broadcast(EvSendLifeTo{userOrNull_->userId});
  // Cleared for fake players as well, though nothing is sent for them. It turns the heart off and
  // makes a second click return early.
  userOrNull_->allowedToPresent = false;
  Refresh();
}

// ---- panel ----

LeaderboardPlaces FindLeaderboardPlaces(const std::vector<LeaderboardUser>& rows, int32_t newScore) {
  // Expects rows sorted by falling score. For 500, 300, 100 with the own row last and a new score
  // of 300, own is 2 and target is 1: the new score goes ahead of an equal one.
  LeaderboardPlaces p;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].isMe) {
      p.own = static_cast<int>(i);
      break;
    }
  }
  if (p.own < 0) return p;
  p.isNewHiscore = rows[static_cast<size_t>(p.own)].score < newScore;
  // The last row is the place when no row scores as low as the new score.
  p.target = static_cast<int>(rows.size()) - 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].score <= newScore) {
      p.target = static_cast<int>(i);
      break;
    }
  }
  p.isPlaceGrowUp = p.own != p.target;
  return p;
}

void LeaderBoardPanel::Initialize(const LevelId& levelId) {
  levelId_ = levelId;
  UpdateContent();
}

void LeaderBoardPanel::OnEnable() {
  ScrollRectOptimiser::OnEnable();
  EventManager::Subscribe<&LeaderBoardPanel::OnLeaderBoardUpdated>(this);
}

void LeaderBoardPanel::OnDisable() {
  ScrollRectOptimiser::OnDisable();
  EventManager::Unsubscribe<&LeaderBoardPanel::OnLeaderBoardUpdated>(this);
}

void LeaderBoardPanel::OnDestroy() {
  ScrollRectOptimiser::OnDestroy();
  if (scoreAnimationOrNull_) scoreAnimationOrNull_->Dispose();
}

void LeaderBoardPanel::OnLeaderBoardUpdated(const EvLeaderBoardUpdated&) { UpdateContent(); }

void LeaderBoardPanel::UpdateContent() {
  SyncLeaderboardForLevel r;
  r.levelId = levelId_;
  EventManager::SyncBroadcast(r);
  // Must come before the loop below, which moves the entries out and leaves their contents
  // unspecified.
  const LeaderboardPlaces places = FindLeaderboardPlaces(r.leaderBoardInfos, r.newScore);
  std::vector<LeaderboardRow> rows;
  rows.reserve(r.leaderBoardInfos.size());
  for (auto& u : r.leaderBoardInfos) rows.push_back(std::make_shared<LeaderboardUser>(std::move(u)));
  Init(std::move(rows));
  // Without an own row there is nothing to focus on or to animate.
  if (places.own < 0) return;
  isNewHiscore_ = places.isNewHiscore;
  isPlaceGrowUp_ = places.isPlaceGrowUp;
  if (!places.isPlaceGrowUp) {
    SetFocusOn(places.own);
    return;
  }
  const int32_t newScore = r.newScore;
  ScrollRectOptimiser::Animate(places.own, places.target,
                               [this, newScore](LeaderBoardElement& row) { StartScoreCount(row, newScore); });
}

void LeaderBoardPanel::StartScoreCount(LeaderBoardElement& row, int32_t target) {
  // Only one count runs at a time; an earlier one is ended before the next starts.
  if (scoreAnimationOrNull_) scoreAnimationOrNull_->Dispose();
  LeaderboardRow user = row.data();
  if (!user) return;
  // The count owns the entry but not the row, so it can keep writing the score after the row
  // object is gone.
  platform::WeakRef<LeaderBoardElement> weak(&row);
  scoreAnimationOrNull_ = std::make_unique<IntAnimation>(
      TimerType::EngineGraphic,
      [user, weak](int32_t v) {
        user->score = v;
        // List rows are reused, so the row is redrawn only while it still holds this entry.
        if (LeaderBoardElement* r = weak.Get(); r && r->data() == user) r->Refresh();
      },
      user->score, target, kScoreCountMs, EasingFunction::Ease::Linear, nullptr);
}

}  // namespace tc
